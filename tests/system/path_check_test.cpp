// The path check from end to end on the run's test server: the window plays
// noise through the real backend, the check records the null sink's monitor
// and says what reached it. Each case changes the path the way a user's
// desktop might (the bar, the device's volume, another program playing) and
// must get its own verdict; a check that compared nothing, or compared the
// written frames with themselves, would give the same one for all. Where
// the server converts in front of the sink (PipeWire 1.4.2's null sinks
// stay at 48 kHz), every case must read as resampled instead.
#include "form_on_server.h"
#include "server_waits.h"
#include "test_server.h"

#include "audio/path_recorder.h"
#include "measure/measurement.h"
#include "measure/measurement_words.h"
#include "measure/window/figures_chart.h"
#include "pathcheck/window/path_check_dialog.h"
#include "recordings.h"
#include "synth/synth.h"
#include "ui/noiseut1.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <thread>

namespace sonivex::evidence {
namespace {

using ui::testing::FormOnServer;
using pathcheck::window::PathCheckDialog;

// The heading starts with the verdict's own; where the recording does not
// stand for the device, the place it was taken follows.
bool headedBy(const std::string& heading, const std::string& verdict)
{
    return heading.rfind(verdict, 0) == 0;
}

// Recording, comparing and a loaded machine's slack.
constexpr int CHECK_WITHIN_MS = 30'000;
constexpr int BAR_FORTY_DB = 40;
// Past the part of the recording left out, inside the part compared.
constexpr int UNDER_WAY_MS = 2'000;
// Longer than the stream's buffer (two of 92.9 ms, and the server's 209 ms
// target) so that the server runs out while the window cannot refill.
constexpr auto WINDOW_HELD = std::chrono::milliseconds(600);
// Another program's noise, well below the signal: a sound played alongside.
constexpr double OTHER_NOISE_PEAK = 0.05;
constexpr int OTHER_NOISE_SECONDS = 30;
constexpr char HALF_VOLUME[] = "50%";
constexpr char FULL_VOLUME[] = "100%";

struct Result {
    std::string verdict;
    std::string words;
    std::string status;
    // A loop's figures, and its pictures' descriptions.
    std::string figures;
    std::string signalPicture;
    std::string residualPicture;
};

class PathCheckOnServer : public FormOnServer {
protected:
    void SetUp() override
    {
        if (!audio::testing::testServerAvailable())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
        // As the program starts: the backend, then the window that records
        // with it.
        form.reset();
        useServer();
        form = std::make_unique<ui::TForm1>(&*backend);
        showAndActivate();
    }

    void select(synth::Signal s)
    {
        control<QRadioButton>(std::string(synth::infoOf(s).button).c_str())->click();
    }

    void play()
    {
        control<QPushButton>("btn_noiseOnOff")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return ui::noiseut1::state().stream.TestOn; }, audio::testing::WINDOW_ANSWER_MS))
            << "the signal did not start";
    }

    // Opens the check as the Test button's menu does, and checks with the
    // dialog as `choose` leaves it; `meanwhile` runs once the recording is
    // well under way, `shown` once the result is shown.
    Result check(const std::function<void(PathCheckDialog&)>& choose = {},
                 const std::function<void()>& meanwhile = {},
                 const std::function<void(PathCheckDialog&)>& shown = {})
    {
        control<QPushButton>("btn_noiseOnOff")->actions().front()->trigger();
        auto* dialog = form->findChild<PathCheckDialog*>();
        EXPECT_NE(dialog, nullptr) << "the check did not open";
        if (dialog == nullptr)
            return {};
        if (choose)
            choose(*dialog);
        dialog->findChild<QPushButton*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_BUTTON))->click();
        if (meanwhile) {
            QTest::qWait(UNDER_WAY_MS); // into the part compared, handling events meanwhile
            meanwhile();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, CHECK_WITHIN_MS)) << "the check did not end";
        Result r{text(*dialog, pathcheck::window::PATH_CHECK_VERDICT),
                 text(*dialog, pathcheck::window::PATH_CHECK_WORDS),
                 text(*dialog, pathcheck::window::PATH_CHECK_STATUS),
                 text(*dialog, pathcheck::window::PATH_CHECK_FIGURES),
                 description(*dialog, pathcheck::window::PATH_CHECK_SIGNAL_PICTURE),
                 description(*dialog, pathcheck::window::PATH_CHECK_RESIDUAL_PICTURE)};
        std::cout << "[ path     ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": "
                  << r.verdict << "\n" << r.words << "\n";
        if (!r.figures.empty())
            std::cout << r.figures << "\n" << r.signalPicture << "\n" << r.residualPicture << "\n";
        if (shown)
            shown(*dialog);
        if (const char* dir = std::getenv("SONIVEX_SCREENSHOT_DIR")) {
            QTest::qWait(200); // repaint before the picture
            dialog->grab().save(QString::fromStdString(std::string(dir) + "/path-check-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                                       ".png"));
        }
        dialog->close();
        // Gone before the next check opens a dialog of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return r;
    }

    static std::string text(const PathCheckDialog& dialog, const char* name)
    {
        const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text().toStdString() : std::string();
    }

    static std::string description(const PathCheckDialog& dialog, const char* name)
    {
        const auto* chart = dialog.findChild<measure::window::FiguresChart*>(QString::fromLatin1(name));
        return chart != nullptr ? chart->accessibleDescription().toStdString() : std::string();
    }

    // Whether the test sink runs at another rate than the stream's, so that
    // the server converts in front of it (PipeWire 1.4.2 keeps its null
    // sinks at 48 kHz whatever the graph's rate): then no sample can be
    // compared, and the check must say resampled. Asked while playing.
    static bool sinkConverts()
    {
        return audio::testing::testServerIsPipeWire() &&
               audio::testing::pipeWireNodeRateHz(std::string(audio::testing::TEST_SINK)) != synth::SAMPLE_RATE_HZ;
    }

    // The verdict `sampleForSample` where the sink takes the stream's rate.
    static std::string expected(const std::string& sampleForSample)
    {
        return sinkConverts() ? "Resampled" : sampleForSample;
    }

    static std::string pactl(const std::string& args)
    {
        return audio::testing::pactl(audio::testing::testServerAddress(), args);
    }
};

TEST_F(PathCheckOnServer, WithTheBarUntouchedTheSamplesArriveUnchangedApartFromTheBarsLevel)
{
    play();
    const Result r = check();
    EXPECT_TRUE(headedBy(r.verdict, expected("Unchanged apart from the bar's level"))) << r.verdict << "\n"
                                                                                      << r.words << r.status;
}

TEST_F(PathCheckOnServer, AtFortyDecibelsTheSamplesArriveUnchangedApartFromTheBarsLevel)
{
    control<QSlider>("tb_level")->setValue(BAR_FORTY_DB);
    play();
    const Result r = check();
    EXPECT_TRUE(headedBy(r.verdict, expected("Unchanged apart from the bar's level"))) << r.verdict << "\n"
                                                                                      << r.words << r.status;
}

TEST_F(PathCheckOnServer, TheDeviceAtHalfVolumeIsScaledAndExplainedByTheDevicesVolume)
{
    pactl("set-sink-volume " + std::string(audio::testing::TEST_SINK) + " " + HALF_VOLUME);
    play();
    const Result r = check();
    pactl("set-sink-volume " + std::string(audio::testing::TEST_SINK) + " " + FULL_VOLUME);
    if (sinkConverts()) {
        EXPECT_TRUE(headedBy(r.verdict, "Resampled")) << r.verdict << "\n" << r.words;
        return;
    }
    EXPECT_TRUE(headedBy(r.verdict, "Scaled by something other than the bar")) << r.verdict << "\n" << r.words;
    EXPECT_NE(r.words.find("(50 %, \u221218.06 dB) accounts for it"), std::string::npos) << r.words;
}

TEST_F(PathCheckOnServer, AnotherProgramPlayingIsToldAsMixedWithItsLevel)
{
    const std::filesystem::path noise = std::filesystem::temp_directory_path() /
                                        ("sonivex-other-noise-" + std::to_string(getpid()) + ".raw");
    {
        std::ofstream out(noise, std::ios::binary);
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> sample(static_cast<int>(-OTHER_NOISE_PEAK * 32767),
                                                  static_cast<int>(OTHER_NOISE_PEAK * 32767));
        for (int i = 0; i < OTHER_NOISE_SECONDS * 44'100 * 2; ++i) {
            const auto s = static_cast<std::int16_t>(sample(rng));
            out.write(reinterpret_cast<const char*>(&s), sizeof s);
        }
    }
    audio::testing::ChildProcess other({"pacat", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                                        "--device=" + std::string(audio::testing::TEST_SINK), noise.string()},
                                       {{"PULSE_SERVER", audio::testing::testServerAddress()}}, "/dev/null");
    EXPECT_TRUE(QTest::qWaitFor([] { return pactl("list short sink-inputs").find("\n") != std::string::npos; },
                                audio::testing::WINDOW_ANSWER_MS));
    play();
    const Result r = check();
    std::filesystem::remove(noise);
    if (sinkConverts()) {
        EXPECT_TRUE(headedBy(r.verdict, "Resampled")) << r.verdict << "\n" << r.words;
        return;
    }
    EXPECT_TRUE(headedBy(r.verdict, "Mixed with other sound")) << r.verdict << "\n" << r.words;
    EXPECT_NE(r.words.find("dBFS"), std::string::npos) << r.words;
}

// A loop from the device's output to an input, as a cable would make it:
// here a second null sink fed from the test sink's monitor, its own monitor
// the input.
class LoopedModule {
public:
    explicit LoopedModule(const std::string& args)
    {
        const std::string out = audio::testing::pactl(audio::testing::testServerAddress(), "load-module " + args);
        if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
            index_ = std::stoul(out);
    }
    ~LoopedModule()
    {
        if (index_)
            audio::testing::pactl(audio::testing::testServerAddress(), "unload-module " + std::to_string(*index_));
    }
    bool loaded() const { return index_.has_value(); }

private:
    std::optional<unsigned long> index_;
};

TEST_F(PathCheckOnServer, ALoopThroughASecondSinkIsCheckedAsAnInput)
{
    const LoopedModule sink("module-null-sink sink_name=loopsink rate=44100 channels=2");
    // Without adjustment PulseAudio's loop keeps its rate, but still runs
    // every sample through its resampler's filter.
    const LoopedModule loop("module-loopback source=" + std::string(audio::testing::TEST_SINK_MONITOR) +
                            " sink=loopsink adjust_time=0");
    ASSERT_TRUE(sink.loaded() && loop.loaded());
    play();
    const Result r = check([](PathCheckDialog& dialog) {
        auto* source = dialog.findChild<QComboBox*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_SOURCE_BOX));
        ASSERT_NE(source, nullptr);
        const int loopIndex = source->findData(QStringLiteral("loopsink.monitor"), Qt::UserRole);
        ASSERT_GE(loopIndex, 0) << "the loop is not offered";
        source->setCurrentIndex(loopIndex);
    });
    EXPECT_NE(r.status.find("loopsink"), std::string::npos) << r.status;
    EXPECT_NE(r.words.find("Through the loop the signal was heard at"), std::string::npos) << r.words;
    if (!audio::testing::testServerIsPipeWire()) {
        EXPECT_TRUE(headedBy(r.verdict, "Processed")) << r.verdict << "\n" << r.words;
        return;
    }
    // The second sink takes the graph's rate on PipeWire 0.3; 1.4.2 keeps
    // null sinks at 48 kHz and converts in front of them (the loop then
    // converts there and back).
    const std::uint32_t loopRate = audio::testing::pipeWireNodeRateHz("loopsink");
    std::cout << "[ path     ] the loop's sink runs at " << loopRate << " Hz\n";
    EXPECT_TRUE(headedBy(r.verdict, loopRate == synth::SAMPLE_RATE_HZ ? "Unchanged apart from the bar's level" : "Resampled"))
        << r.verdict << "\n" << r.words;
}

// The loop above picked in the dialog.
void chooseLoop(PathCheckDialog& dialog)
{
    auto* source = dialog.findChild<QComboBox*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_SOURCE_BOX));
    ASSERT_NE(source, nullptr);
    const int loopIndex = source->findData(QStringLiteral("loopsink.monitor"), Qt::UserRole);
    ASSERT_GE(loopIndex, 0) << "the loop is not offered";
    source->setCurrentIndex(loopIndex);
}

// The signal's own picture in view, for the screenshot.
void showSignalPicture(PathCheckDialog& dialog)
{
    auto* tabs = dialog.findChild<QTabWidget*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_PICTURES));
    ASSERT_NE(tabs, nullptr);
    auto* picture = dialog.findChild<QWidget*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_SIGNAL_PICTURE));
    EXPECT_TRUE(tabs->isTabEnabled(tabs->indexOf(picture)));
    tabs->setCurrentWidget(picture);
}

// "THD 0.0011 %, -99.2 dB": a figure as the words give it.
std::string figureIn(const std::string& words, const std::string& pattern)
{
    std::smatch m;
    return std::regex_search(words, m, std::regex(pattern)) ? m.str() : std::string();
}

// The first level in dB after `prefix` in `words` ("-167.8 dB"); NaN
// where there is none.
double dbAfter(const std::string& words, const std::string& prefix)
{
    const std::size_t at = words.find(prefix);
    std::smatch m;
    const std::string rest = at == std::string::npos ? std::string() : words.substr(at + prefix.size());
    if (!std::regex_search(rest, m, std::regex("(\u2212?)([0-9.]+) dB")))
        return std::numeric_limits<double>::quiet_NaN();
    return (m[1].length() > 0 ? -1.0 : 1.0) * std::stod(m[2].str());
}

// Below the precision of 32-bit float samples (a 24-bit significand): what
// the stream's volume in float leaves of an exact loop.
constexpr double FLOAT_ROUNDING_DB = -140.0;

// The loop of the test before, where on PipeWire at 44.1 kHz every sample
// arrives as written: a digital loop.
class ThroughALoop {
public:
    ThroughALoop()
        : sink_("module-null-sink sink_name=loopsink rate=44100 channels=2"),
          loop_("module-loopback source=" + std::string(audio::testing::TEST_SINK_MONITOR) +
                " sink=loopsink adjust_time=0")
    {
    }
    bool loaded() const { return sink_.loaded() && loop_.loaded(); }
    // Asked while playing.
    static bool digital()
    {
        return audio::testing::testServerIsPipeWire() &&
               audio::testing::pipeWireNodeRateHz("loopsink") == synth::SAMPLE_RATE_HZ &&
               audio::testing::pipeWireNodeRateHz(std::string(audio::testing::TEST_SINK)) == synth::SAMPLE_RATE_HZ;
    }

private:
    LoopedModule sink_;
    LoopedModule loop_;
};

// The figures of the written frames themselves, heard exactly: what a
// digital loop must show.
measure::Measurement ownFigures(synth::Signal s)
{
    constexpr std::size_t SECONDS = 6;
    constexpr std::size_t FROM = 12'345;
    const std::vector<synth::Frame> written = pathcheck::test::writtenFrames(s, SECONDS * synth::SAMPLE_RATE_HZ);
    const std::vector<float> heard =
        pathcheck::test::heard(std::span<const synth::Frame>(written).subspan(FROM, 3 * synth::SAMPLE_RATE_HZ));
    return measure::measure({s, written, heard, synth::CHANNELS, synth::SAMPLE_RATE_HZ});
}

TEST_F(PathCheckOnServer, ALoopOfBothTonesShowsTheirFiguresAndTheCrosstalkOfThePair)
{
    const ThroughALoop loop;
    ASSERT_TRUE(loop.loaded());
    select(synth::Signal::Sine1050);
    play();
    const Result inPhase = check(chooseLoop);
    EXPECT_NE(inPhase.figures.find("1,050 Hz L/R  at 0 deg.: "), std::string::npos) << inPhase.figures;
    EXPECT_NE(inPhase.signalPicture.find("Bars of the harmonics H2 to H20 of the 1,050 Hz tone"), std::string::npos)
        << inPhase.signalPicture;
    EXPECT_EQ(inPhase.figures.find("Crosstalk"), std::string::npos) << "one run cannot give a crosstalk";
    if (ThroughALoop::digital()) {
        // Sample for sample: the written tone's own THD, which its 16-bit
        // quantisation sets, no drift and nothing left over.
        const std::string own = measure::measurementWords(ownFigures(synth::Signal::Sine1050));
        const std::string thd = figureIn(own, "THD [^(]*\\(");
        ASSERT_FALSE(thd.empty()) << own;
        EXPECT_NE(inPhase.figures.find(thd), std::string::npos) << thd << " in " << inPhase.figures;
        EXPECT_NE(inPhase.figures.find("measured sample for sample"), std::string::npos) << inPhase.figures;
        EXPECT_NE(inPhase.figures.find("drift 0.00 ppm"), std::string::npos) << inPhase.figures;
        EXPECT_LT(dbAfter(inPhase.figures, "Null residual"), FLOAT_ROUNDING_DB) << inPhase.figures;
    }

    // The other phase in a dialog of its own: the pair still meets.
    select(synth::Signal::Sine1050Antiphase);
    const Result antiphase = check(chooseLoop);
    // The path inverts neither channel: the written antiphase is taken out.
    EXPECT_NE(antiphase.figures.find("Polarity: both channels the same."), std::string::npos) << antiphase.figures;
    EXPECT_NE(antiphase.figures.find("Crosstalk ("), std::string::npos) << antiphase.figures;
    if (ThroughALoop::digital()) {
        EXPECT_LT(dbAfter(antiphase.figures, "right into left"), FLOAT_ROUNDING_DB) << antiphase.figures;
        EXPECT_LT(dbAfter(antiphase.figures, "left into right"), FLOAT_ROUNDING_DB) << antiphase.figures;
    }

    // The monitor of the signal's own sink is no loop: no figures.
    const Result monitor = check();
    EXPECT_TRUE(monitor.figures.empty()) << monitor.figures;
}

struct LoopPicture {
    synth::Signal signal;
    std::vector<std::string> figures;
    std::vector<std::string> picture;
};

TEST_F(PathCheckOnServer, ALoopOfTheSmptePairOrTheNoiseShowsTheirFiguresAndPictures)
{
    const ThroughALoop loop;
    ASSERT_TRUE(loop.loaded());
    const LoopPicture cases[] = {
        {synth::Signal::Imd60_7000,
         {"IMD  60Hz/7kHz   at 4:1: ", "Left: SMPTE IMD ", "Right: SMPTE IMD ", "rms-summed"},
         {"The recorded spectrum from 6,820 Hz to 7,180 Hz", "Left: the tone at 7,000 Hz",
          "second order (f2 \u00B1 f1) at 6,940 Hz"}},
        {synth::Signal::Noise,
         {"Random Noise (white): ", "Left: polarity as written; response from ", "coherence at least "},
         {"The path's response against the exact noise", "Left: the response from", "the coherence from"}},
    };
    bool playing = false;
    for (const LoopPicture& c : cases) {
        select(c.signal);
        if (!playing)
            play();
        playing = true;
        const Result r = check(chooseLoop, {}, showSignalPicture);
        // A screenshot of each signal's, not only the last.
        if (const char* dir = std::getenv("SONIVEX_SCREENSHOT_DIR")) {
            const std::string shot = std::string(dir) + "/path-check-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::filesystem::rename(shot + ".png", shot + "-" + std::string(synth::infoOf(c.signal).renderName) + ".png");
        }
        for (const std::string& w : c.figures)
            EXPECT_NE(r.figures.find(w), std::string::npos) << w << " in " << r.figures;
        for (const std::string& w : c.picture)
            EXPECT_NE(r.signalPicture.find(w), std::string::npos) << w << " in " << r.signalPicture;
        EXPECT_NE(r.residualPicture.find("Left: "), std::string::npos) << r.residualPicture;
        if (ThroughALoop::digital()) {
            EXPECT_NE(r.figures.find("measured sample for sample"), std::string::npos) << r.figures;
            EXPECT_NE(r.figures.find("drift 0.00 ppm"), std::string::npos) << r.figures;
            EXPECT_LT(dbAfter(r.figures, "Null residual"), FLOAT_ROUNDING_DB) << r.figures;
            if (c.signal == synth::Signal::Imd60_7000) {
                EXPECT_LT(dbAfter(r.figures, "Left: SMPTE IMD "), FLOAT_ROUNDING_DB) << r.figures;
            } else {
                // Flat: the same in every band, the stream's volume.
                const std::string left = r.figures.substr(r.figures.find("Left: polarity as written; "));
                EXPECT_EQ(dbAfter(left, "response from "), dbAfter(left, " dB to ")) << r.figures;
                EXPECT_NE(r.figures.find("coherence at least 1.0000"), std::string::npos) << r.figures;
            }
        }
    }
}

TEST_F(PathCheckOnServer, MeasuringContinuouslyChecksAgainUntilTurnedOff)
{
    const ThroughALoop loop;
    ASSERT_TRUE(loop.loaded());
    play();
    control<QPushButton>("btn_noiseOnOff")->actions().front()->trigger();
    auto* dialog = form->findChild<PathCheckDialog*>();
    ASSERT_NE(dialog, nullptr);
    chooseLoop(*dialog);
    auto* continuous = dialog->findChild<QCheckBox*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_CONTINUOUS));
    ASSERT_NE(continuous, nullptr);
    continuous->setChecked(true);
    EXPECT_TRUE(dialog->busy()) << "turning it on starts a check: " << text(*dialog, pathcheck::window::PATH_CHECK_STATUS);
    const auto* figures = dialog->findChild<QLabel*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_FIGURES));
    ASSERT_NE(figures, nullptr);
    // The first check shown, and the next under way by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !figures->text().isEmpty(); }, CHECK_WITHIN_MS));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->busy(); }, audio::testing::WINDOW_ANSWER_MS))
        << "no second check followed the first";
    const QString first = figures->text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures->text() != first; }, CHECK_WITHIN_MS))
        << "the second check's figures did not replace the first's";
    EXPECT_FALSE(figures->text().isEmpty()) << text(*dialog, pathcheck::window::PATH_CHECK_STATUS);
    continuous->setChecked(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, CHECK_WITHIN_MS));
    QTest::qWait(UNDER_WAY_MS);
    EXPECT_FALSE(dialog->busy()) << "a check began after continuous was turned off";
    EXPECT_FALSE(figures->text().isEmpty()) << text(*dialog, pathcheck::window::PATH_CHECK_STATUS);
    EXPECT_TRUE(ui::noiseut1::state().stream.TestOn) << "the check changed what plays";
    dialog->close();
}

TEST_F(PathCheckOnServer, AWindowHeldTooLongToRefillIsCountedAsADropout)
{
    play();
    // The window held on purpose: the fault under test.
    const Result r = check({}, [] { std::this_thread::sleep_for(WINDOW_HELD); });
    if (sinkConverts()) {
        EXPECT_TRUE(headedBy(r.verdict, "Resampled")) << r.verdict << "\n" << r.words;
        return;
    }
    EXPECT_TRUE(headedBy(r.verdict, "Unchanged apart from the bar's level")) << r.verdict << "\n" << r.words;
    EXPECT_NE(r.words.find("The device played digital silence, in one channel or both, instead of the signal"),
              std::string::npos)
        << r.words;
}

TEST_F(PathCheckOnServer, WithoutTheSignalPlayingTheCheckSaysItCouldNotRun)
{
    const Result r = check();
    EXPECT_EQ(r.verdict, "");
    EXPECT_EQ(r.status, "The check could not run: the signal is not playing. Press Test, then check again.");
}

// PipeWire's stock graph at 48 kHz, the format chooser cancelled, so that
// nothing asks the graph for 44.1 kHz: the server converts.
class PathCheckOnAStockGraph : public PathCheckOnServer {
protected:
    void SetUp() override
    {
        const char* graph = std::getenv("SONIVEX_TEST_GRAPH_RATE");
        if (!audio::testing::testServerIsPipeWire() || graph == nullptr || std::string(graph) != "48000")
            GTEST_SKIP() << "needs PipeWire with its graph at 48 kHz";
        audio::setFormatChooser([](audio::FormatChoose*) { return audio::ACMERR_CANCELED; });
        PathCheckOnServer::SetUp();
    }
};

TEST_F(PathCheckOnAStockGraph, TheSamplesAreResampled)
{
    play();
    const Result r = check();
    EXPECT_TRUE(headedBy(r.verdict, "Resampled")) << r.verdict << "\n" << r.words << r.status;
}

} // namespace
} // namespace sonivex::evidence
