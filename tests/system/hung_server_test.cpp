// The window with the real PulseAudio backend when the server stops taking
// the stream's data but does not go away: the server hung (stopped), on
// PipeWire its graph hung while the pulse server still answers, or the
// device suspended. Within a few seconds it is a lost device, told once; the
// window answers meanwhile, and plays again once the server is well.
// Runs against the run's own test server (tests/servers/with-test-server.sh
// names its processes), alone: a hung server stops every other test's sound.
#include "form_on_server.h"
#include "forwarding_backend.h"
#include "monitor_recorder.h"
#include "server_waits.h"
#include "test_server.h"

#include "ui/window_texts.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace sonivex::evidence {
namespace {

using ui::testing::FormOnServer;
using namespace std::chrono_literals;
using audio::NULL_HWAVEOUT;
using audio::testing::HEARD_FRAMES;
using audio::testing::HEARD_WITHIN_MS;
using audio::testing::MonitorRecorder;
using ui::testing::waitUntil;
using Clock = std::chrono::steady_clock;

// What the window promises: a stall is told within this.
constexpr int TOLD_WITHIN_MS = 5000;
// A well window handles a tooltip or a key in milliseconds; one that waits on
// the server takes its answer budget (2 s) or more.
constexpr auto ANSWERS_WITHIN = 250ms;

enum class Stall { PulseServerStopped, GraphStopped, SinkSuspended };

struct StallCase {
    const char* name;
    Stall stall;
};

void PrintTo(const StallCase& c, std::ostream* os)
{
    *os << c.name;
}

std::optional<pid_t> pidFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return static_cast<pid_t>(std::atol(value));
}

// The stall, for as long as it lives; undone early by end().
class StallFault {
public:
    explicit StallFault(Stall stall) : stall_(stall)
    {
        if (stall_ == Stall::SinkSuspended) {
            audio::testing::pactl(audio::testing::testServerAddress(),
                                  "suspend-sink " + std::string(audio::testing::TEST_SINK) + " 1");
            return;
        }
        pid_ = pidFromEnvironment(stall_ == Stall::GraphStopped ? "SONIVEX_TEST_GRAPH_PID" : "SONIVEX_TEST_SERVER_PID");
        if (pid_)
            ::kill(*pid_, SIGSTOP);
    }
    ~StallFault() { end(); }
    StallFault(const StallFault&) = delete;
    StallFault& operator=(const StallFault&) = delete;

    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        if (stall_ == Stall::SinkSuspended)
            audio::testing::pactl(audio::testing::testServerAddress(),
                                  "suspend-sink " + std::string(audio::testing::TEST_SINK) + " 0");
        else if (pid_)
            ::kill(*pid_, SIGCONT);
    }

private:
    Stall stall_;
    std::optional<pid_t> pid_;
    bool ended_ = false;
};

class HungServer : public FormOnServer, public ::testing::WithParamInterface<StallCase> {
protected:
    void SetUp() override
    {
        if (!audio::testing::testServerAvailable() || audio::testing::testServerAddress().empty())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
        if (GetParam().stall == Stall::GraphStopped && !audio::testing::testServerIsPipeWire())
            GTEST_SKIP() << "only PipeWire has a graph apart from its pulse server";
        if (GetParam().stall != Stall::SinkSuspended && !pidFromEnvironment("SONIVEX_TEST_SERVER_PID"))
            GTEST_SKIP() << "the test server's processes are not named (tests/servers/with-test-server.sh names them)";
        useServer();
    }


    audio::WaveStream& stream() { return ui::noiseut1::state().stream; }
    QPushButton* testButton() { return control<QPushButton>("btn_noiseOnOff"); }
    void pressTest() { testButton()->click(); }

    // The sink's monitor hears the stream.
    void expectHeard()
    {
        MonitorRecorder recorder(audio::testing::testServerAddress(), std::string(audio::testing::TEST_SINK_MONITOR));
        ASSERT_TRUE(recorder.start()) << "parec did not start or the monitor sends nothing";
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.soundFrames() >= HEARD_FRAMES; }, HEARD_WITHIN_MS))
            << "the sink's monitor heard too little: " << recorder.soundFrames() << " frames";
        recorder.stop();
    }

    // How long the Test button takes to answer a tooltip request.
    Clock::duration toolTipTime()
    {
        const QPoint at = testButton()->rect().center();
        QHelpEvent e(QEvent::ToolTip, at, testButton()->mapToGlobal(at));
        const auto start = Clock::now();
        QCoreApplication::sendEvent(testButton(), &e);
        const auto took = Clock::now() - start;
        QToolTip::hideText();
        return took;
    }

};

TEST_P(HungServer, AStallIsALostDeviceToldOnceTheWindowAnswersAndPlaysAgainOnceWell)
{
    showAndActivate();
    pressTest();
    ASSERT_EQ(testButton()->text(), "&Test_ON");
    ASSERT_NE(stream().hWaveOut, NULL_HWAVEOUT);
    expectHeard();
    const std::size_t boxesWhilePlaying = boxes.size();

    StallFault fault(GetParam().stall);
    if (GetParam().stall == Stall::SinkSuspended && audio::testing::testServerIsPipeWire()) {
        // PipeWire's pulse server takes the request but keeps a sink that a
        // stream plays to running: the stream plays on, and nothing is lost.
        expectHeard();
        EXPECT_NE(stream().hWaveOut, NULL_HWAVEOUT);
        EXPECT_EQ(boxes.size(), boxesWhilePlaying);
        pressTest();
        EXPECT_TRUE(waitUntil([&] { return stream().hWaveOut == NULL_HWAVEOUT; }, TOLD_WITHIN_MS));
        return;
    }
    const auto stalledAt = Clock::now();
    // The tooltip reads what the server last said: no wait on it.
    const auto hover = toolTipTime();
    EXPECT_LT(hover, ANSWERS_WITHIN) << "the tooltip waited on the stalled server";
    ASSERT_TRUE(waitUntil([&] { return stream().hWaveOut == NULL_HWAVEOUT; }, TOLD_WITHIN_MS))
        << "the stalled stream kept the device";
    const auto told = Clock::now() - stalledAt;
    // The handle is clear only once its MM_WOM_CLOSE, its last notification,
    // was handled: no later message of it can raise a second box.
    deliverPosted();
    const std::vector<std::string> texts = boxTexts();
    EXPECT_EQ(std::vector(texts.begin() + static_cast<std::ptrdiff_t>(boxesWhilePlaying), texts.end()),
              std::vector<std::string>{std::string(ui::MSG_DEVICE_ERROR)});
    EXPECT_EQ(testButton()->text(), "&Test_ON") << "a lost device leaves the failed-start state";
    std::cout << "[ stall    ] " << GetParam().name << ": told after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(told).count() << " ms; tooltip took "
              << std::chrono::duration_cast<std::chrono::microseconds>(hover).count() << " us\n";

    fault.end();
    pressTest();
    EXPECT_EQ(testButton()->text(), "&Test_OFF");
    const std::size_t boxesBeforeStart = boxes.size();
    pressTest();
    EXPECT_EQ(testButton()->text(), "&Test_ON");
    EXPECT_EQ(boxes.size(), boxesBeforeStart) << "the start after the server was well again failed";
    expectHeard();
    pressTest();
    EXPECT_TRUE(waitUntil([&] { return stream().hWaveOut == NULL_HWAVEOUT; }, TOLD_WITHIN_MS));
}

INSTANTIATE_TEST_SUITE_P(Server, HungServer,
                         ::testing::Values(StallCase{"PulseServerStopped", Stall::PulseServerStopped},
                                           StallCase{"GraphStopped", Stall::GraphStopped},
                                           StallCase{"SinkSuspended", Stall::SinkSuspended}),
                         [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonivex::evidence
