#include "ui/screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QString>

namespace sonivex::ui {

namespace {

QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool (*g_isMainWindow)(const QWidget*) = nullptr;

QAccessibleInterface* mainWindowAsFrame(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || g_isMainWindow == nullptr || !g_isMainWindow(widget))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

void describeForScreenReaders(const ScreenReaderControls& c)
{
    c.levelBar.setAccessibleName(qstr(LEVEL_BAR_NAME));
    c.levelBar.setAccessibleDescription(qstr(LEVEL_BAR_DESCRIPTION));
    // Ties the label to the bar for the reader; it has no mnemonic, so no key
    // changes.
    c.levelLabel.setBuddy(&c.levelBar);
    c.levelNumber.setAccessibleDescription(qstr(LEVEL_NUMBER_DESCRIPTION));
    c.levelScale.setAccessibleName(qstr(LEVEL_SCALE_NAME));
    c.test.setAccessibleDescription(qstr(TEST_BUTTON_DESCRIPTION));
}

void readMainWindowAsFrame(bool (*isMainWindow)(const QWidget*))
{
    if (g_isMainWindow == nullptr)
        QAccessible::installFactory(mainWindowAsFrame);
    g_isMainWindow = isMainWindow;
}

} // namespace sonivex::ui
