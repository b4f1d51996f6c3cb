// The way to the path check from the window: an entry on the Test button's
// context menu with a window-wide shortcut, and no new control. Without a signal playing, or
// without a server to record from, the check says it could not run and why.
#include "form_fixture.h"

#include "pathcheck/run_words.h"
#include "pathcheck/window/path_check_dialog.h"
#include "ui/path_check_entry.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace sonivex::ui::testing {
namespace {

struct EntryCase {
    const char* name;
    bool playing;
    audio::RecordingFailure why;
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathCheckEntryTest : public FormTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PathCheckEntryTest, TheTestButtonsEntryOpensTheCheckWhichSaysWhyItCouldNotRun)
{
    showAndActivate();
    auto* test = control<QPushButton>("btn_noiseOnOff");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_EQ(test->actions().size(), 1);
    EXPECT_EQ(test->actions().front()->text(), QString::fromUtf8(PATH_CHECK_ACTION_TEXT));
    EXPECT_EQ(test->actions().front()->shortcut(), QKeySequence(QString::fromLatin1(PATH_CHECK_SHORTCUT)));
    if (GetParam().playing) {
        test->click();
        deliverPosted();
        ASSERT_TRUE(noiseut1::state().stream.TestOn);
    }

    // As the menu's entry or its shortcut does; whether a key reaches a
    // shortcut depends on the platform's focus, not on this program.
    test->actions().front()->trigger();
    auto* dialog = form->findChild<pathcheck::window::PathCheckDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Path check");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal) << "the level and the signal must stay as they are";
    dialog->findChild<QPushButton*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_BUTTON))->click();
    EXPECT_EQ(dialog->findChild<QLabel*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_STATUS))->text().toStdString(),
              pathcheck::notRunText(GetParam().why, {}));
    EXPECT_EQ(noiseut1::state().stream.TestOn, GetParam().playing) << "the check changed what plays";
    dialog->close();
    deliverPosted();
    EXPECT_EQ(form->findChild<pathcheck::window::PathCheckDialog*>(), nullptr) << "a closed check stays";
}

INSTANTIATE_TEST_SUITE_P(Entry, PathCheckEntryTest,
                         ::testing::Values(EntryCase{"NothingPlaying", false, audio::RecordingFailure::NotPlaying},
                                           EntryCase{"NoServerToRecordFrom", true, audio::RecordingFailure::NoServer}),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonivex::ui::testing
