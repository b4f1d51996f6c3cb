// A sound server that comes only after the program started (a login where
// the server starts late): the first activation finds no device and says
// so; then the server is there and Test plays. The sink's monitor must hear
// the first 100 ms at the bar's level, the bar untouched or moved before the
// server came. The server "comes" as a link to the run's test server's
// socket that appears only then, so the test runs on every server the run
// provides.
#include "form_fixture.h"
#include "heard_level.h"
#include "monitor_recorder.h"
#include "server_waits.h"
#include "test_server.h"

#include "audio/level.h"
#include "audio/pulse/backend.h"
#include "ui/window_texts.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

namespace sonivex::evidence {
namespace {

using namespace std::chrono_literals;
using ui::testing::FormTest;
using ui::testing::waitUntil;

using audio::testing::FIRST_HEARD_FRAMES;
using audio::testing::HEARD_WITHIN_MS;
using audio::testing::LEVEL_TOLERANCE_DB;
constexpr double CHANNEL_FULL = 65535.0;
// The stop is a window's answer.
constexpr int RELEASED_WITHIN_MS = audio::testing::WINDOW_ANSWER_MS;
constexpr std::string_view UNIX_PREFIX = "unix:";

struct LateCase {
    const char* name;
    int movedTo; // the bar's position before the server came; 0: untouched
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

class LateServer : public FormTest, public ::testing::WithParamInterface<LateCase> {
protected:
    void SetUp() override
    {
        const std::string real = audio::testing::testServerAddress();
        if (!audio::testing::testServerAvailable() || !real.starts_with(UNIX_PREFIX))
            GTEST_SKIP() << "no test server on a local socket (run under scripts/test.sh)";
        realSocket_ = real.substr(UNIX_PREFIX.size());
        dir_ = std::filesystem::temp_directory_path() / ("sonivex-late-server-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        lateSocket_ = dir_ / "native";
        std::filesystem::remove(lateSocket_);
        backend_.emplace(audio::PulseWaveBackend::Options{.server = std::string(UNIX_PREFIX) + lateSocket_.string()});
        // As the program starts: the backend first, then the window.
        form.reset();
        audio::setWaveBackend(&*backend_);
        form = std::make_unique<ui::TForm1>();
    }

    ~LateServer() override
    {
        form.reset();
        audio::setWaveBackend(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void serverComes() { std::filesystem::create_symlink(realSocket_, lateSocket_); }

    std::filesystem::path realSocket_;
    std::filesystem::path dir_;
    std::filesystem::path lateSocket_;
    std::optional<audio::PulseWaveBackend> backend_;
};

TEST_P(LateServer, TheFirstHundredMillisecondsHeardAreAtTheBarsLevel)
{
    showAndActivate();
    ASSERT_EQ(boxTexts(), std::vector<std::string>{std::string(ui::MSG_NO_DEVICE)});
    if (GetParam().movedTo != 0)
        control<QSlider>("tb_level")->setValue(GetParam().movedTo);

    serverComes();
    control<QRadioButton>("rb_1k_0")->click();
    audio::testing::MonitorRecorder recorder(audio::testing::testServerAddress(),
                                             std::string(audio::testing::TEST_SINK_MONITOR));
    ASSERT_TRUE(recorder.start()) << "parec did not start or the monitor sends nothing";
    auto* test = control<QPushButton>("btn_noiseOnOff");
    test->click();
    EXPECT_EQ(boxes.size(), 1u) << "the start failed: " << boxTexts().back();
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.soundFrames() >= 2 * FIRST_HEARD_FRAMES; }, HEARD_WITHIN_MS))
        << "heard " << recorder.soundFrames() << " frames";
    test->click();
    EXPECT_TRUE(waitUntil([] { return ui::noiseut1::state().stream.hWaveOut == audio::NULL_HWAVEOUT; },
                          RELEASED_WITHIN_MS));
    recorder.stop();

    const auto level = audio::testing::firstHeardLevelDb(recorder.frames(), FIRST_HEARD_FRAMES,
                                                         audio::testing::writtenRms(synth::Signal::Sine1050));
    ASSERT_TRUE(level.has_value()) << "nothing heard";
    const double bar = 20.0 * std::log10(audio::levelVolumeFor(GetParam().movedTo) / CHANNEL_FULL);
    EXPECT_NEAR(*level, bar, LEVEL_TOLERANCE_DB);
    std::cout << "[ late     ] " << GetParam().name << ": first 100 ms heard " << *level << " dB, the bar " << bar
              << " dB, " << *level - bar << " dB from it\n";
}

INSTANTIATE_TEST_SUITE_P(Bar, LateServer,
                         ::testing::Values(LateCase{"Untouched", 0}, LateCase{"MovedBeforeTheServerCame", 30}),
                         [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonivex::evidence
