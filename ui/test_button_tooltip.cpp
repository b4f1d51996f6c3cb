#include "ui/test_button_tooltip.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <utility>

namespace sonivex::ui {

TestButtonToolTip::TestButtonToolTip(QWidget* button, Text text)
    : QObject(button), button_(button), text_(std::move(text))
{
    button->installEventFilter(this);
}

bool TestButtonToolTip::eventFilter(QObject* watched, QEvent* e)
{
    switch (e->type()) {
    case QEvent::ToolTip:
        if (watched != button_)
            return false;
        if (const auto text = text_()) {
            shownAt_ = static_cast<QHelpEvent*>(e)->globalPos();
            show(*text);
        } else {
            forget();
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    // What makes Qt send a tooltip away, anywhere in the program (seen
    // while ours shows, as a filter of the application's events).
    case QEvent::Leave:
        if (watched == button_)
            forget();
        return false;
    case QEvent::KeyPress: {
        // Qt keeps a tooltip through the modifier and lock keys.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key < Qt::Key_Shift || key > Qt::Key_ScrollLock)
            forget();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        forget();
        return false;
    default:
        return false;
    }
}

void TestButtonToolTip::refresh(const std::optional<std::string>& text)
{
    if (shown_.isEmpty() || !QToolTip::isVisible() || QToolTip::text() != shown_)
        return;
    if (!text) {
        forget();
        QToolTip::hideText();
        return;
    }
    show(*text);
}

void TestButtonToolTip::forget()
{
    if (shown_.isEmpty())
        return;
    shown_.clear();
    QCoreApplication::instance()->removeEventFilter(this);
}

void TestButtonToolTip::show(const std::string& text)
{
    // As rich text, a tooltip wraps its lines; Qt::WhiteSpacePre would make
    // every space a non-breaking one and the report one long line again.
    if (shown_.isEmpty())
        QCoreApplication::instance()->installEventFilter(this);
    shown_ = Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal);
    // Shown again for the same widget, a visible tooltip takes the new text
    // in place.
    QToolTip::showText(shownAt_, shown_, button_);
}

} // namespace sonivex::ui
