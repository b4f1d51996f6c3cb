#include "ui/test_button_tooltip.h"

#include "ui/noiseut1.h"
#include "ui/output_path_query.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace sonivex::ui {

TestButtonToolTip::TestButtonToolTip(QWidget* button) : QObject(button)
{
    button->installEventFilter(this);
}

bool TestButtonToolTip::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::ToolTip || Form1 == nullptr)
        return false;
    const audio::WaveStream& stream = noiseut1::state().stream;
    const auto text = playingToolTipText(stream.TestOn, stream.hWaveOut);
    if (!text) {
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    auto* help = static_cast<QHelpEvent*>(e);
    // As rich text, a tooltip wraps its lines; Qt::WhiteSpacePre would make
    // every space a non-breaking one and the report one long line again.
    const QString rich = Qt::convertFromPlainText(QString::fromStdString(*text), Qt::WhiteSpaceNormal);
    QToolTip::showText(help->globalPos(), rich, static_cast<QWidget*>(watched));
    return true;
}

} // namespace sonivex::ui
