/*
 * Gives the window's controls their accessible names and descriptions, and the main window its
 * role through a factory that Qt asks for an interface. The Test button starts with its fixed
 * description alone; describeTestButton() is called again to add or drop the report.
 */
#include "ui/screen_reader.h"

#include "ui/qt_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <mutex>

namespace sonivex::ui {

namespace {

QAccessibleInterface* mainWindowAsFrame(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Null leaves the object to Qt's other factories, so other widgets keep their usual roles.
    if (widget == nullptr || className != QLatin1String(MAIN_WINDOW_CLASS))
        return nullptr;
    // Qt takes ownership of the interface.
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
    describeTestButton(c.test, std::nullopt);
}

void describeTestButton(QPushButton& test, const std::optional<std::string>& report)
{
    // Built from the fixed text each time, so a new report replaces the last one instead of
    // following it.
    std::string description(TEST_BUTTON_DESCRIPTION);
    if (report)
        description += "\n" + *report;
    test.setAccessibleDescription(qstr(description));
}

void readMainWindowAsFrame()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(mainWindowAsFrame); });
}

} // namespace sonivex::ui
