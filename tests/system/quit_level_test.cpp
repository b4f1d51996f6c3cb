// Quitting while the 1,050 Hz tone plays at 40 dB, on the run's test server
// (tests/servers/with-test-server.sh): the whole program as app/main.cpp starts it,
// the scripted user answering its boxes, Exit then Yes. From the key to the
// end of the program, the sink's monitor must hear no 10 ms louder than the
// bar's level. The stream plays on until the program has closed it, so a
// volume written on the way out would be heard; a loaded machine stretches
// that moment, so the run is repeated.
#include "scripted_user.h"

#include "heard_level.h"
#include "monitor_recorder.h"
#include "test_server.h"

#include "app/start_up.h"
#include "audio/level.h"
#include "synth/synth.h"
#include "ui/noiseut1.h"

#include <QAbstractButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace sonivex::system {
namespace {

using namespace std::chrono_literals;
using synth::Frame;
using User = ScriptedUser;
using Since = ScriptedUser::Clock::duration;

constexpr int BAR_POSITION = 40;
constexpr int DEFAULT_RUNS = 20;
// The tone plays this long before Exit: the stream is cycling.
constexpr auto PLAY_BEFORE_EXIT = 600ms;
constexpr std::size_t WINDOW_FRAMES = synth::SAMPLE_RATE_HZ / 100; // 10 ms
// A window this far above the bar's level is louder than the bar set. The
// server's volume is a cubic mapping of 16-bit steps; it lands within a
// few hundredths of a dB.
constexpr double LOUDER_DB = 0.5;
// Windows within this of the bar's level count as the tone heard at it.
constexpr double AT_LEVEL_DB = 0.5;
// At least this much of the tone must be heard at the bar's level.
constexpr std::size_t AT_LEVEL_WINDOWS_MIN = 20;
constexpr int ACTIVATION_BOXES = 2; // the notice and the format chooser

int runsWanted()
{
    const char* runs = std::getenv("SONIVEX_QUIT_RUNS");
    return runs != nullptr ? std::max(1, std::atoi(runs)) : DEFAULT_RUNS;
}

// Each 10 ms window's level in dB relative to `reference`; silent windows
// are left out.
std::vector<double> windowLevelsDb(const std::vector<Frame>& frames, double reference)
{
    std::vector<double> levels;
    for (std::size_t w = 0; w + WINDOW_FRAMES <= frames.size(); w += WINDOW_FRAMES) {
        double sum = 0;
        for (std::size_t i = w; i < w + WINDOW_FRAMES; ++i)
            sum += double(frames[i].left) * frames[i].left + double(frames[i].right) * frames[i].right;
        if (sum > 0)
            levels.push_back(20.0 * std::log10(std::sqrt(sum / (2.0 * WINDOW_FRAMES)) / reference));
    }
    return levels;
}

std::vector<ScriptedUser::Step> playThenQuit()
{
    const auto streaming = [] { return ui::noiseut1::state().stream.hWaveOut != audio::NULL_HWAVEOUT; };
    return {
        {"activation answered", [](const User& u, Since) { return u.answered() >= ACTIVATION_BOXES; },
         [](User& u) {
             u.child<QAbstractButton>("rb_1k_0")->click();
             u.child<QSlider>("tb_level")->setValue(BAR_POSITION);
             u.child<QAbstractButton>("btn_noiseOnOff")->click();
         }},
        {"tone playing", [=](const User&, Since s) { return streaming() && s >= PLAY_BEFORE_EXIT; },
         [](User& u) { u.child<QAbstractButton>("sbtn_exit")->click(); }},
    };
}

TEST(QuitWhilePlaying, NoTenMillisecondsLouderThanTheBarFromExitToTheEnd)
{
    if (!audio::testing::testServerAvailable())
        GTEST_SKIP() << "no test server (run under scripts/test.sh)";
    const double bar = 20.0 * std::log10(double(audio::levelVolumeFor(BAR_POSITION)) / 0xFFFF);
    const double reference = audio::testing::writtenRms(synth::Signal::Sine1050);
    const int runs = runsWanted();
    double loudestOfAll = -200;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + " of " + std::to_string(runs));
        audio::testing::MonitorRecorder recorder(audio::testing::testServerAddress(),
                                                 std::string(audio::testing::TEST_SINK_MONITOR));
        ASSERT_TRUE(recorder.start()) << "parec did not start or the monitor sends nothing";
        bool finished = false;
        app::runProgram([&finished](ui::TForm1& form) { new ScriptedUser(form, playThenQuit(), finished); });
        // What the sink still plays after the program has ended is recorded too.
        EXPECT_TRUE(recorder.waitForQuietAfterSound());
        recorder.stop();
        ASSERT_TRUE(finished) << "the program ended before Exit was pressed";

        const std::vector<double> levels = windowLevelsDb(recorder.frames(), reference);
        ASSERT_FALSE(levels.empty()) << "nothing heard";
        const double loudest = *std::max_element(levels.begin(), levels.end());
        const auto atLevel = static_cast<std::size_t>(
            std::count_if(levels.begin(), levels.end(), [&](double l) { return std::abs(l - bar) <= AT_LEVEL_DB; }));
        EXPECT_LE(loudest, bar + LOUDER_DB) << "a 10 ms window " << loudest - bar << " dB above the bar's level";
        EXPECT_GE(atLevel, AT_LEVEL_WINDOWS_MIN) << "the tone was not heard at the bar's level";
        loudestOfAll = std::max(loudestOfAll, loudest);
    }
    std::cout << "[ quit     ] " << runs << " runs at " << BAR_POSITION << " dB (" << bar
              << " dB of full scale): the loudest 10 ms heard " << loudestOfAll - bar << " dB from the bar's level\n";
}

} // namespace
} // namespace sonivex::system
