// The quit paths: "&Exit" (click or access key), closing the window and the
// desktop's end of session all ask one question; Yes clears the flag and
// ends the program without a call to the device, so the signal that still
// plays until the process ends stays at the bar's level; anything else
// changes nothing.
#include "case_names.h"
#include "form_fixture.h"

#include "ui/window_texts.h"

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sonivex::ui::testing {
namespace {

constexpr std::uint32_t USERS_VOLUME = 0x12345678;
constexpr std::uint32_t LEVEL_20_VOLUME = 0x11991199;
constexpr int NOT_ENDED = 99;

// Runs the application's loop, `first` from inside it; returns its exit
// code, or NOT_ENDED if nothing ended it within a short while.
int runLoopBriefly(const std::function<void()>& first = {})
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(NOT_ENDED); });
    watchdog.start(200);
    if (first)
        QTimer::singleShot(0, first);
    return QApplication::exec();
}

// What the platform sends the application when the desktop ends its session
// (XSMP's Die): a spontaneous Quit, which closes the windows and ends the loop.
void endSessionAsThePlatformDoes()
{
    QEvent quit(QEvent::Quit);
    QSpontaneKeyEvent::setSpontaneous(&quit);
    QCoreApplication::instance()->notify(QCoreApplication::instance(), &quit);
}

enum class Way { ExitClick, ExitKey, CloseWindow, EndSession };

struct QuitCase {
    const char* name;
    Way way;
    int answer;
    bool quits;
};

const QuitCase QUIT_CASES[] = {
    {"Exit clicked, Yes", Way::ExitClick, RESULT_YES, true},
    {"Exit clicked, No", Way::ExitClick, RESULT_NO, false},
    {"Exit clicked, close box", Way::ExitClick, RESULT_CLOSED, false},
    {"Alt+E, Yes", Way::ExitKey, RESULT_YES, true},
    {"Alt+E, No", Way::ExitKey, RESULT_NO, false},
    {"window closed, Yes", Way::CloseWindow, RESULT_YES, true},
    {"window closed, No", Way::CloseWindow, RESULT_NO, false},
    {"window closed, close box", Way::CloseWindow, RESULT_CLOSED, false},
    {"session ends, Yes", Way::EndSession, RESULT_YES, true},
    {"session ends, No", Way::EndSession, RESULT_NO, false},
};

// Streaming at level 20, with a volume of the user's saved at activation
// that the level has since replaced.
class PlayingAtLevel20 : public FormTest {
protected:
    void startPlayingAtLevel20()
    {
        device.setStoredVolume(0, USERS_VOLUME);
        showAndActivate();
        QTest::mouseClick(control<QPushButton>("btn_noiseOnOff"), Qt::LeftButton);
        deliverPosted();
        control<QSlider>("tb_level")->setValue(20);
        ASSERT_EQ(noiseut1::state().level.SavedVolume, USERS_VOLUME);
        ASSERT_EQ(device.volume(0), LEVEL_20_VOLUME);
        ASSERT_EQ(device.queuedCount(), 2u);
        boxes.clear();
        device.clearCalls();
    }
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitTest : public PlayingAtLevel20, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, AsksOnceAndOnYesClearsTheFlagAndEndsWithoutTouchingTheLevel)
{
    const QuitCase& c = GetParam();
    startPlayingAtLevel20();
    answers = {c.answer};

    bool closed = false;
    switch (c.way) {
    case Way::ExitClick:
        QTest::mouseClick(control<QToolButton>("sbtn_exit"), Qt::LeftButton);
        break;
    case Way::ExitKey:
        QTest::keyClick(form.get(), Qt::Key_E, Qt::AltModifier);
        break;
    case Way::CloseWindow:
        closed = form->close();
        break;
    case Way::EndSession:
        closed = form->canEndSession();
        break;
    }
    const bool byExit = c.way == Way::ExitClick || c.way == Way::ExitKey;
    int loopResult = NOT_ENDED;
    if (byExit)
        loopResult = runLoopBriefly();
    else if (c.way == Way::EndSession && closed) // every program agreed
        loopResult = runLoopBriefly(endSessionAsThePlatformDoes);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QUIT_TEXT);
    EXPECT_EQ(boxes[0].buttons, BOX_YES_NO);
    EXPECT_EQ(boxes[0].type, BoxType::Custom);
    EXPECT_EQ(boxes[0].helpContext, NO_HELP_CONTEXT);
    // The caption is not changed on the way out, whatever the answer.
    EXPECT_EQ(control<QPushButton>("btn_noiseOnOff")->text(), "&Test_ON");
    if (c.quits) {
        EXPECT_FALSE(noiseut1::state().stream.TestOn);
        // The stream plays on until the process ends: nothing may raise it
        // to a volume saved before the level was set.
        EXPECT_EQ(device.volume(0), LEVEL_20_VOLUME);
        EXPECT_TRUE(device.calls().empty()) << "the quit path called the device";
        if (!byExit) {
            EXPECT_TRUE(closed);
        }
        if (c.way != Way::CloseWindow) {
            EXPECT_EQ(loopResult, 0);
        }
        if (c.way == Way::EndSession) {
            EXPECT_FALSE(form->isVisible()) << "the session's end closes the window";
        }
        // Ended or closed, the window asks nothing more.
        form->close();
        form.reset();
        EXPECT_EQ(boxes.size(), 1u);
    } else {
        EXPECT_TRUE(noiseut1::state().stream.TestOn);
        EXPECT_EQ(device.volume(0), LEVEL_20_VOLUME);
        EXPECT_TRUE(device.calls().empty());
        EXPECT_EQ(loopResult, NOT_ENDED);
        EXPECT_FALSE(closed);
        EXPECT_TRUE(form->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitTest, ::testing::ValuesIn(QUIT_CASES),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

// The desktop asked whether the session may end and the user said Yes; then
// another program cancelled the log-off. The session manager tells this
// program nothing more, so the Yes must not outlive that log-off: the next
// close of the window, or the next log-off, asks again; and the level stays
// the bar's, also for the next start.
enum class Afterwards { CloseWindow, EndSessionAgain };

struct CancelledLogOffCase {
    const char* name;
    Afterwards afterwards;
};

const CancelledLogOffCase CANCELLED_LOG_OFF_CASES[] = {
    {"CloseBox", Afterwards::CloseWindow},
    {"NextLogOff", Afterwards::EndSessionAgain},
};

void PrintTo(const CancelledLogOffCase& c, std::ostream* os)
{
    *os << c.name;
}

class CancelledLogOffTest : public PlayingAtLevel20, public ::testing::WithParamInterface<CancelledLogOffCase> {};

TEST_P(CancelledLogOffTest, TheNextCloseAsksAgainAndTheLevelStaysTheBars)
{
    startPlayingAtLevel20();
    answers = {RESULT_YES, RESULT_NO};
    ASSERT_TRUE(form->canEndSession());
    deliverPosted();

    const bool closed =
        GetParam().afterwards == Afterwards::CloseWindow ? form->close() : form->canEndSession();

    EXPECT_EQ(boxTexts(), (std::vector<std::string>{std::string(QUIT_TEXT), std::string(QUIT_TEXT)}));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(device.volume(0), LEVEL_20_VOLUME);
    EXPECT_TRUE(device.callsOf(audio::WaveOp::SetVolume).empty());
}

INSTANTIATE_TEST_SUITE_P(Afterwards, CancelledLogOffTest, ::testing::ValuesIn(CANCELLED_LOG_OFF_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The session manager as the window sees it, recording what it is told.
class RecordingSessionEnd final : public SessionEndRequest {
public:
    explicit RecordingSessionEnd(bool interaction) : interaction_(interaction) {}
    bool allowsInteraction() override
    {
        calls.emplace_back("allowsInteraction");
        return interaction_;
    }
    void release() override { calls.emplace_back("release"); }
    void cancel() override { calls.emplace_back("cancel"); }

    std::vector<std::string> calls;

private:
    bool interaction_;
};

struct SessionAnswerCase {
    const char* name;
    bool interaction;
    int answer;
    std::vector<std::string> calls;
    std::size_t questions;
};

void PrintTo(const SessionAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

const SessionAnswerCase SESSION_ANSWER_CASES[] = {
    {"Yes", true, RESULT_YES, {"allowsInteraction", "release"}, 1},
    {"No", true, RESULT_NO, {"allowsInteraction", "cancel"}, 1},
    {"BoxClosed", true, RESULT_CLOSED, {"allowsInteraction", "cancel"}, 1},
    {"NoLeaveToAsk", false, RESULT_YES, {"allowsInteraction"}, 0},
};

class SessionAnswerTest : public FormTest, public ::testing::WithParamInterface<SessionAnswerCase> {};

// A refusal is the cancel alone: a release after it would tell the manager
// that the interaction ended, and the cancel would be lost. Whatever was
// answered, a session that ends after all (a forced log-off) ends the program
// without a question of its own.
TEST_P(SessionAnswerTest, TellsTheManagerWhatTheUserAnsweredAndTheSessionsEndAsksNothing)
{
    const SessionAnswerCase& c = GetParam();
    showAndActivate();
    boxes.clear();
    answers = {c.answer};
    RecordingSessionEnd request(c.interaction);
    form->endSessionRequested(request);
    EXPECT_EQ(request.calls, c.calls);
    EXPECT_EQ(boxes.size(), c.questions);
    EXPECT_TRUE(form->isVisible()) << "the window stays until the desktop ends the session";

    answers = {RESULT_NO};
    EXPECT_EQ(runLoopBriefly(endSessionAsThePlatformDoes), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(boxes.size(), c.questions);
}

INSTANTIATE_TEST_SUITE_P(Answers, SessionAnswerTest, ::testing::ValuesIn(SESSION_ANSWER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

using QuitWithoutDeviceTest = FormTest;

// No volume was ever saved: nothing, not even a zero, goes to the device.
TEST_F(QuitWithoutDeviceTest, SetsNoVolume)
{
    device.setDeviceCount(0);
    showAndActivate();
    device.clearCalls();
    answers = {RESULT_YES};
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(device.callsOf(audio::WaveOp::SetVolume).empty());
}

TEST(QuitText, IsFiveNoteLinesThenTheVersionDateAndTheQuestion)
{
    const std::string text(QUIT_TEXT);
    const std::string tail = "Ver. Date: 06/16/99\n\nQuit the Program??";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    const std::string note = text.substr(0, text.size() - tail.size());
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t nl = note.find('\n'); nl != std::string::npos; nl = note.find('\n', start)) {
        EXPECT_GT(nl, start) << "line " << lines + 1 << " is empty";
        ++lines;
        start = nl + 1;
    }
    EXPECT_EQ(lines, 5);
    EXPECT_EQ(start, note.size()) << "the note ends with a line break";
}

} // namespace
} // namespace sonivex::ui::testing
