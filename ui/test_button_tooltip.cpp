#include "ui/test_button_tooltip.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <utility>

namespace sonivex::ui {

TestButtonToolTip::TestButtonToolTip(QWidget* button, Text text) : QObject(button), text_(std::move(text))
{
    button->installEventFilter(this);
}

bool TestButtonToolTip::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return false;
    const auto text = text_();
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
