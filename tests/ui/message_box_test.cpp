// The program's message box, shown for real and answered with keys and the
// close box, and its answering seam for the other tests.
#include "ui/message_box.h"

#include "qt_printers.h"
#include "when_modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace sonivex::ui {
namespace {

// Shows the real box once for each row of a table, answers it from a whenModalShown callback and
// compares the number messageBox returns with the row's. messageBox does not return before the box
// is answered, so the callback is set up ahead of the call and has to record what is checked later
// as well as end the box. The last test installs an answerer instead, and messageBox then hands
// the request to it and returns its answer.
struct KeyCase {
    const char* name;
    BoxButtons buttons;
    // Must end the box in some way, or the messageBox call under test never returns.
    std::function<void(QMessageBox*)> answer;
    int expected;
};

void press(QMessageBox* box, Qt::Key key)
{
    QTest::keyClick(box, key);
}

// Escape and the close box are different answers: Escape gives No, or OK where that is the only
// button, while closing gives RESULT_CLOSED for both sets of buttons.
const KeyCase KEY_CASES[] = {
    {"YesNo_Enter", BOX_YES_NO, [](QMessageBox* b) { press(b, Qt::Key_Return); }, RESULT_YES},
    {"YesNo_Escape", BOX_YES_NO, [](QMessageBox* b) { press(b, Qt::Key_Escape); }, RESULT_NO},
    // An access key works only in the active window, which a box run alone
    // on the offscreen platform does not become by itself.
    {"YesNo_AltN", BOX_YES_NO,
     [](QMessageBox* b) {
         b->activateWindow();
         EXPECT_TRUE(QTest::qWaitForWindowActive(b));
         QTest::keyClick(b, Qt::Key_N, Qt::AltModifier);
     },
     RESULT_NO},
    {"YesNo_CloseBox", BOX_YES_NO, [](QMessageBox* b) { b->close(); }, RESULT_CLOSED},
    {"OK_Enter", BOX_OK, [](QMessageBox* b) { press(b, Qt::Key_Return); }, RESULT_OK},
    {"OK_Escape", BOX_OK, [](QMessageBox* b) { press(b, Qt::Key_Escape); }, RESULT_OK},
    {"OK_CloseBox", BOX_OK, [](QMessageBox* b) { b->close(); }, RESULT_CLOSED},
};

class RealBoxTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RealBoxTest, ShowsTheTextPlainUntitledIconlessCentredAndReturnsTheAnswer)
{
    const KeyCase& c = GetParam();
    const std::string text = "First line  with two spaces\n\nThird line, a long one that the box may wrap to fit.\n";
    QString caption, shownText;
    // Starts as an icon the box must not have, so the check for NoIcon cannot pass on the initial
    // value.
    QMessageBox::Icon icon = QMessageBox::Warning;
    QPoint boxCentre, screenCentre;
    QStringList buttons;
    QString defaultButton;
    bool seen = false;
    whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            // Closed before FAIL, which returns only from this callback; a dialog left open would
            // keep the test waiting. The seen flag then stops the test body.
            modal->close();
            FAIL() << "the modal dialog is not a message box";
        }
        seen = true;
        caption = box->windowTitle();
        shownText = box->text();
        icon = box->icon();
        boxCentre = box->frameGeometry().center();
        screenCentre = box->screen()->availableGeometry().center();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (box->defaultButton())
            defaultButton = box->defaultButton()->text();
        // Comes last, because the box is ending after this and its texts and position are already
        // copied.
        c.answer(box);
    });

    EXPECT_EQ(messageBox(text, BoxType::Custom, c.buttons, NO_HELP_CONTEXT), c.expected);
    ASSERT_TRUE(seen);
    EXPECT_EQ(caption, "Sonivex...");
    EXPECT_EQ(shownText.toStdString(), text);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    // Two pixels of slack for the rounding of centres when a width or height is even.
    EXPECT_LE((boxCentre - screenCentre).manhattanLength(), 2);
    if (c.buttons == BOX_YES_NO) {
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_EQ(defaultButton, "&Yes");
    } else {
        EXPECT_EQ(buttons.size(), 1);
        EXPECT_EQ(defaultButton, "OK");
    }
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Keys, RealBoxTest, ::testing::ValuesIn(KEY_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorBox, CarriesTheCriticalIconAndAnOKButton)
{
    // Starts as NoIcon, so Critical can only come from the box itself.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            FAIL() << "the modal dialog is not a message box";
        }
        icon = box->icon();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(messageBox("it broke", BoxType::Error, BOX_OK, NO_HELP_CONTEXT), RESULT_OK);
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(BoxAnswerer, IsAskedInsteadOfShowingAndItsAnswerIsTheResult)
{
    std::vector<BoxRequest> asked;
    {
        ScopedBoxAnswerer answerer([&asked](const BoxRequest& r) {
            asked.push_back(r);
            return RESULT_NO;
        });
        EXPECT_EQ(messageBox("Quit?", BoxType::Custom, BOX_YES_NO, 0), RESULT_NO);
        // The answer came back without a modal window having been left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Quit?");
    EXPECT_EQ(asked[0].type, BoxType::Custom);
    EXPECT_EQ(asked[0].buttons, BOX_YES_NO);
    EXPECT_EQ(asked[0].helpContext, 0);
}

} // namespace
} // namespace sonivex::ui
