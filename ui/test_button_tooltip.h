// The Test button's tooltip: while a signal plays, the report of where its
// samples go, made at the moment the tooltip is asked for, so that it
// follows a stream the server moved to another device and counts the
// underruns up to then. While none plays the button has no tooltip.
//
// Thread contract: UI thread only.
#pragma once

#include <QObject>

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

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Text text_;
};

} // namespace sonivex::ui
