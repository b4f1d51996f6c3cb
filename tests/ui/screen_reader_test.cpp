// What a screen reader is told, from Qt's accessibility tree with
// accessibility on, as when a reader is on the bus. The whole path through
// AT-SPI is screen_reader_e2e.sh's; this one runs everywhere the window
// tests run and shows a fault of Qt's order of events at once.
#include "ui/application_title.h"
#include "ui/noiseut1.h"
#include "ui/screen_reader.h"

#include <QAccessible>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace sonivex::ui::testing {
namespace {

class AccessibilityOn : public ::testing::Test {
protected:
    AccessibilityOn() { QAccessible::setActive(true); }
    ~AccessibilityOn() override
    {
        form.reset();
        QAccessible::setActive(false);
    }
    std::unique_ptr<TForm1> form;
};

// Qt 6.8 builds and keeps the window's interface while the window is made:
// made with a reader listening, it must still read as a frame with its title.
TEST_F(AccessibilityOn, TheWindowMadeWhileAReaderListensIsAFrameTitledWithItsCaption)
{
    form = std::make_unique<TForm1>();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window) << "the window reads as role " << window->role();
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), APP_TITLE);

    struct Control {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
    };
    const Control controls[] = {
        {form->findChild<QSlider*>("tb_level"), QAccessible::Slider, LEVEL_BAR_NAME.data()},
        {form->findChild<QPushButton*>("btn_noiseOnOff"), QAccessible::Button, "Test_OFF"},
    };
    for (const Control& c : controls) {
        ASSERT_NE(c.widget, nullptr);
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.widget);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), c.role) << c.name;
        EXPECT_EQ(control->text(QAccessible::Name).remove(QLatin1Char('&')).toStdString(), c.name);
        EXPECT_EQ(control->parent()->object(), form.get()) << c.name << " is not in the window";
    }
}

} // namespace
} // namespace sonivex::ui::testing
