// The window with the real PulseAudio backend when the server fails: killed
// in the middle of a stream, restarted, or not there at all when the program
// starts. Each test runs a server of its own, so killing it disturbs no other
// test. Skipped unless the run provides a test server (testServerAvailable).
#include "form_fixture.h"
#include "forwarding_backend.h"
#include "monitor_recorder.h"
#include "server_waits.h"
#include "test_server.h"

#include "audio/pulse/backend.h"
#include "ui/window_texts.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <optional>

namespace sonivex::evidence {
namespace {

using namespace std::chrono_literals;
using audio::NULL_HWAVEOUT;
using audio::testing::MonitorRecorder;
using audio::testing::PrivateServer;
using audio::testing::privateServerInstallable;
using ui::testing::FormTest;
using ui::testing::waitUntil;
using Clock = std::chrono::steady_clock;

// Longer than the backend waits for any answer of the server.
constexpr int ANSWER_MS = audio::testing::WINDOW_ANSWER_MS;
constexpr auto ANSWER = audio::testing::WINDOW_ANSWER;
// About a second of buffers: the stream is cycling, not just started.
constexpr std::size_t WRITES_OF_A_SECOND = 10;
using audio::testing::HEARD_FRAMES;
using audio::testing::HEARD_WITHIN_MS;

// The real backend, with the stream's accepted writes counted: each one
// after the first two follows a buffer the server has handed back.
class CountedBackend final : public audio::testing::ForwardingBackend {
public:
    explicit CountedBackend(audio::PulseWaveBackend::Options o) : ForwardingBackend(real), real(std::move(o)) {}

    audio::MMRESULT write(audio::HWAVEOUT h, audio::WaveHdr* p, std::uint32_t s) override
    {
        const audio::MMRESULT r = ForwardingBackend::write(h, p, s);
        accepted += r == audio::MMSYSERR_NOERROR ? 1 : 0;
        return r;
    }

    audio::PulseWaveBackend real;
    std::size_t accepted = 0;
};

class ServerFaults : public FormTest {
protected:
    void SetUp() override
    {
        if (!audio::testing::testServerAvailable())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
        if (!privateServerInstallable())
            GTEST_SKIP() << "no pulseaudio program here for a server of the test's own";
        backend.emplace(audio::PulseWaveBackend::Options{.server = server.address(), .waitBudget = audio::PulseWaveBackend::DEFAULT_WAIT_BUDGET});
        audio::setWaveBackend(&*backend);
    }

    ~ServerFaults() override
    {
        // The window's stream may still close its device on the way out.
        form.reset();
        audio::setWaveBackend(nullptr);
    }

    audio::WaveStream& stream() { return ui::noiseut1::state().stream; }
    QString caption() { return control<QPushButton>("btn_noiseOnOff")->text(); }

    // Clicks Test and returns how long the click took to handle.
    Clock::duration pressTest()
    {
        const auto start = Clock::now();
        control<QPushButton>("btn_noiseOnOff")->click();
        return Clock::now() - start;
    }

    // The window handles its events: a timer set now fires, the level bar
    // updates Label1 and the volume, and the Info box comes and goes.
    void expectWindowAnswers(int position)
    {
        bool fired = false;
        QTimer::singleShot(10, form.get(), [&] { fired = true; });
        EXPECT_TRUE(waitUntil([&] { return fired; }, ANSWER_MS)) << "the window's events are not handled";
        const auto start = Clock::now();
        control<QSlider>("tb_level")->setValue(position);
        EXPECT_LT(Clock::now() - start, ANSWER) << "a level move hung";
        EXPECT_EQ(control<QLabel>("Label1")->text(), QString::number(position));
        const std::size_t boxesBefore = boxes.size();
        control<QToolButton>("sbtn_info")->click();
        EXPECT_EQ(boxes.size(), boxesBefore + 1) << "the Info box did not come";
    }

    // After a start: the stream keeps cycling and the sink plays sound.
    void expectPlaying()
    {
        const std::size_t writes = backend->accepted;
        EXPECT_TRUE(waitUntil([&] { return backend->accepted >= writes + WRITES_OF_A_SECOND; }, ANSWER_MS))
            << "the stream is not cycling: " << backend->accepted - writes << " writes";
        MonitorRecorder recorder(server.address(), std::string(audio::testing::TEST_SINK_MONITOR));
        ASSERT_TRUE(recorder.start()) << "parec did not start or the monitor sends nothing";
        // The window keeps handling the notifications meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.soundFrames() >= HEARD_FRAMES; }, HEARD_WITHIN_MS))
            << "the sink's monitor heard too little of the stream: " << recorder.soundFrames() << " frames";
        recorder.stop();
    }

    // A stop press, then the stream winds down and lets the device go.
    void stopAndExpectReleased()
    {
        EXPECT_LT(pressTest(), ANSWER);
        EXPECT_EQ(caption(), "&Test_OFF");
        EXPECT_TRUE(waitUntil([&] { return stream().hWaveOut == NULL_HWAVEOUT; }, ANSWER_MS))
            << "the device was not given back after the stop";
        EXPECT_EQ(stream().WaveBuf1, nullptr);
    }

    PrivateServer server;
    std::optional<CountedBackend> backend;
};

enum class StopPressed { AtOnce, AfterTheStreamWoundDown };

struct KillCase {
    const char* name;
    StopPressed stop;
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServerKilled : public ServerFaults, public ::testing::WithParamInterface<KillCase> {};

TEST_P(ServerKilled, NothingHangsTheWindowAnswersAndAStartPlaysOnceTheServerIsBack)
{
    ASSERT_TRUE(server.start());
    showAndActivate();
    ASSERT_EQ(boxTexts(), std::vector<std::string>{std::string(ui::MSG_FORMAT_NOTICE)});
    pressTest();
    expectPlaying();
    const std::size_t boxesWhilePlaying = boxes.size();

    server.kill();
    if (GetParam().stop == StopPressed::AtOnce) {
        // Stopped before the stream met the lost server: nothing was to play.
        stopAndExpectReleased();
        EXPECT_EQ(boxes.size(), boxesWhilePlaying) << "a stop before the loss was noticed is not reported";
    } else {
        // Both buffers come back and cannot be queued again: the stream lets
        // the device go, says so once, and the request stands as after a
        // failed start.
        EXPECT_TRUE(waitUntil([&] { return stream().hWaveOut == NULL_HWAVEOUT; }, ANSWER_MS))
            << "the stream kept the lost device";
        EXPECT_EQ(stream().WaveBuf1, nullptr) << "the buffers outlived the lost device";
        // The handle is clear only once its MM_WOM_CLOSE, its last notification,
        // was handled: no later message of it can raise a second box.
        deliverPosted();
        const std::vector<std::string> texts = boxTexts();
        EXPECT_EQ(std::vector(texts.begin() + static_cast<std::ptrdiff_t>(boxesWhilePlaying), texts.end()),
                  std::vector<std::string>{std::string(ui::MSG_DEVICE_ERROR)});
        EXPECT_EQ(caption(), "&Test_ON");
        EXPECT_TRUE(stream().TestOn);
        // The press after only clears the request.
        EXPECT_LT(pressTest(), ANSWER);
        EXPECT_EQ(caption(), "&Test_OFF");
        EXPECT_EQ(stream().hWaveOut, NULL_HWAVEOUT);
    }
    expectWindowAnswers(20);

    // A start while the server is away fails at once with its box.
    EXPECT_LT(pressTest(), ANSWER);
    EXPECT_EQ(boxTexts().back(), ui::MSG_DEVICE_ERROR);
    pressTest();
    EXPECT_EQ(caption(), "&Test_OFF");

    ASSERT_TRUE(server.start());
    const std::size_t boxesBeforeRestart = boxes.size();
    pressTest();
    EXPECT_EQ(caption(), "&Test_ON");
    EXPECT_EQ(boxes.size(), boxesBeforeRestart) << "the start after the server came back failed";
    expectPlaying();
    stopAndExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(StopPressed, ServerKilled,
                         ::testing::Values(KillCase{"AtOnce", StopPressed::AtOnce},
                                           KillCase{"AfterTheStreamWoundDown", StopPressed::AfterTheStreamWoundDown}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST_F(ServerFaults, NoServerAtStartSaysSoAndTheWindowStaysUsable)
{
    const auto start = Clock::now();
    showAndActivate();
    EXPECT_LT(Clock::now() - start, ANSWER) << "the activation hung on the missing server";
    EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string(ui::MSG_NO_DEVICE)});
    EXPECT_TRUE(chooserCalls.empty());
    EXPECT_EQ(control<QLabel>("Label1")->text(), "0");
    expectWindowAnswers(33);

    EXPECT_LT(pressTest(), ANSWER);
    EXPECT_EQ(boxTexts().back(), ui::MSG_DEVICE_ERROR);
    EXPECT_EQ(caption(), "&Test_ON");
    pressTest();
    EXPECT_EQ(caption(), "&Test_OFF");

    // The server comes up later: the next start plays.
    ASSERT_TRUE(server.start());
    const std::size_t boxesBefore = boxes.size();
    pressTest();
    EXPECT_EQ(boxes.size(), boxesBefore);
    expectPlaying();
    stopAndExpectReleased();
}

} // namespace
} // namespace sonivex::evidence
