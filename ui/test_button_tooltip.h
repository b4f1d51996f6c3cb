// The Test button's tooltip: while a signal plays, the report of where its
// samples go, made at the moment the tooltip is asked for, so that it
// follows a stream the server moved to another device and counts the
// underruns up to then, and made again while it shows when the wave layer
// says the path changed (refresh). While none plays the button has no
// tooltip.
//
// Thread contract: UI thread only. The news of a change reaches refresh as
// a posted window message (MM_WOM_PATHCHANGED): no other thread calls in.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace sonivex::ui {

// Installed as the button's event filter; owned by the button. `text` is
// asked each time the tooltip is due: nothing hides it.
class TestButtonToolTip final : public QObject {
public:
    using Text = std::function<std::optional<std::string>()>;
    TestButtonToolTip(QWidget* button, Text text);

    // Where this button's tooltip still shows, shows `text` (what the
    // constructor's `text` says now) in its place, or hides it where that is
    // nothing; a tooltip that has gone, is on its way out, or another
    // widget's, is left alone.
    void refresh(const std::optional<std::string>& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void show(const std::string& text);
    // The tooltip is no longer ours to refresh.
    void forget();

    QWidget* button_;
    Text text_;
    // The tooltip last shown, and where: a refresh shows it there again.
    // Empty once the user did what sends a tooltip away (Qt hides it a
    // moment later, and showing it again then would keep it).
    QString shown_;
    QPoint shownAt_;
};

} // namespace sonivex::ui
