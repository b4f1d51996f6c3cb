// The path check from end to end on stand-in devices that run PipeWire's own
// code (tests/servers/stand_ins.h), on the paths users have past the first
// sink: the window plays noise through the real backend, the dialog offers
// the monitor of the device's own sink first, and the words may call what
// reached it the device only where every step after that monitor is a
// known identity. What the words say is set beside the bytes the stand-in
// received: where they say the device got the samples unchanged, the bytes
// must be the frames written times the stream volume; where they say the
// device's own volume scales them, the bytes must be that much lower.
// PulseAudio has neither PipeWire's ALSA sink nor its graph: there only its
// own filter sinks in front of the test sink are checked.
#include "form_on_server.h"
#include "server_waits.h"
#include "stand_ins.h"
#include "test_server.h"

#include "pathcheck/window/path_check_dialog.h"
#include "recordings.h"
#include "synth/synth.h"
#include "ui/noiseut1.h"
#include "ui/output_path_query.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace sonivex::evidence {
namespace {

using audio::OutputPath;
using audio::testing::StandInDevice;
using pathcheck::window::PathCheckDialog;
using ui::testing::FormOnServer;

constexpr int CHECK_WITHIN_MS = 30'000;
constexpr int ROUTE_SETTLES_WITHIN_MS = 10'000;
constexpr char OWN_SINK_LABEL[] = " (the device's own sink)";
constexpr char HALF_VOLUME[] = "50%";
// 50 % on PipeWire's cubic scale: 0.125, in dB.
constexpr double HALF_VOLUME_DB = -18.06;
constexpr double LEVEL_WITHIN_DB = 0.1;
// The product rounded once to 16 bits; the slack is float's 24-bit
// significand at full scale.
constexpr double ROUNDED_WITHIN_LSB = 0.5 + 1.0 / 256;
// The float gain of the device's own volume, then the rounding.
constexpr double SCALED_WITHIN_LSB = 1.0;
// PulseAudio scales 16-bit samples by a factor kept to 1/65,536 and shifts
// the product down: up to a step below the exact product, and a quarter
// step more at full scale (32,768 times half of 1/65,536).
constexpr double PULSE_S16_VOLUME_WITHIN_LSB = 1.25 + 1.0 / 256;
// Frames that find where in the written noise the device's copy starts.
constexpr std::size_t ALIGN_FRAMES = 32;
constexpr char UNCHANGED_AT_DEVICE[] = "reached the device unchanged";
// The LADSPA amp's gain in the filter cases, and in dB.
constexpr double AMP_GAIN = 0.5;
constexpr double AMP_GAIN_DB = -6.02;

struct Checked {
    // The source recorded (the one the dialog offered first, unless the
    // case picked another), by the server's name and as the dialog labels it.
    std::string source;
    std::string label;
    std::string verdict;
    std::string words;
    std::string status;
};

// The stand-in's bytes beside the written noise from where its copy starts.
struct Received {
    std::size_t compared = 0;
    std::size_t beyond = 0;
    double largestLsb = 0.0;
};

double rms(const std::vector<double>& samples)
{
    double sum = 0.0;
    for (const double s : samples)
        sum += s * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// `device` against `written` times `gain`: the first frame of sound found
// among the written ones, then every sample to the device's last sound
// compared within `withinLsb`.
Received compare(const std::vector<std::int32_t>& device, const std::vector<synth::Frame>& written, double gain,
                 double withinLsb)
{
    Received r;
    const auto sound = std::find_if(device.begin(), device.end(), [](std::int32_t s) { return s != 0; });
    const auto last = std::find_if(device.rbegin(), device.rend(), [](std::int32_t s) { return s != 0; });
    if (sound == device.end())
        return r;
    const std::size_t first = static_cast<std::size_t>(sound - device.begin()) / synth::CHANNELS;
    const std::size_t end = (device.size() - static_cast<std::size_t>(last - device.rbegin()) + 1) / synth::CHANNELS;
    const auto writtenAt = [&](std::size_t frame, std::size_t channel) {
        const synth::Frame& f = written[frame];
        return (channel == 0 ? f.left : f.right) * gain;
    };
    const auto matchesAt = [&](std::size_t offset) {
        for (std::size_t f = 0; f < ALIGN_FRAMES; ++f)
            for (std::size_t c = 0; c < synth::CHANNELS; ++c)
                if (std::abs(device[(first + f) * synth::CHANNELS + c] - writtenAt(offset + f, c)) > withinLsb)
                    return false;
        return true;
    };
    std::optional<std::size_t> offset;
    for (std::size_t o = 0; o + ALIGN_FRAMES < written.size() && !offset; ++o)
        if (matchesAt(o))
            offset = o;
    if (!offset)
        return r;
    for (std::size_t f = first; f < end && *offset + f - first < written.size(); ++f)
        for (std::size_t c = 0; c < synth::CHANNELS; ++c) {
            const double want = writtenAt(*offset + f - first, c);
            const double got = device[f * synth::CHANNELS + c];
            const double off = std::abs(got - want);
            r.largestLsb = std::max(r.largestLsb, off);
            r.beyond += off > withinLsb ? 1 : 0;
            ++r.compared;
        }
    return r;
}

// The level of the device's sound against the written frames times `gain`,
// where no sample can be set beside its own (a loop between them).
double levelAgainstWrittenDb(const std::vector<std::int32_t>& device, const std::vector<synth::Frame>& written,
                             double gain)
{
    std::vector<double> heard;
    for (const std::int32_t s : device)
        if (s != 0)
            heard.push_back(s);
    std::vector<double> expected;
    for (const synth::Frame& f : written) {
        expected.push_back(f.left * gain);
        expected.push_back(f.right * gain);
    }
    return 20.0 * std::log10(rms(heard) / rms(expected));
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class PathCheckOnAServer : public FormOnServer {
protected:
    void SetUp() override
    {
        if (!audio::testing::testServerAvailable())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
    }

    // Before the stand-ins go: the window's stream plays to them.
    void TearDown() override { form.reset(); }

    StandInDevice alsaStandIn(const std::string& name)
    {
        const std::optional<StandInDevice> s = made.alsaSink(name, "S16LE", synth::SAMPLE_RATE_HZ);
        EXPECT_TRUE(s) << "no ALSA stand-in " << name;
        return s.value_or(StandInDevice{name, "S16LE", synth::SAMPLE_RATE_HZ, {}});
    }

    // As the program starts, with `sink` the default: the backend, then the
    // window that records with it; then the noise plays.
    void playTo(const std::string& sink)
    {
        made.setDefaultSink(sink);
        form.reset();
        useServer();
        form = std::make_unique<ui::TForm1>(&*backend);
        showAndActivate();
        control<QRadioButton>(std::string(synth::infoOf(synth::Signal::Noise).button).c_str())->click();
        control<QPushButton>("btn_noiseOnOff")->click();
        ASSERT_TRUE(QTest::qWaitFor([] { return ui::noiseut1::state().stream.TestOn; }, audio::testing::WINDOW_ANSWER_MS))
            << "the signal did not start";
    }

    // Waits until the route the backend reports while playing is as
    // `settled` wants it: the dialog reads it when it opens.
    void routeSettles(const std::function<bool(const OutputPath::Route&)>& settled)
    {
        std::optional<OutputPath> path;
        const bool ok = QTest::qWaitFor(
            [&] {
                path = ui::queryOutputPath(ui::noiseut1::state().stream.hWaveOut);
                return path && path->graphRate != OutputPath::GraphRate::NotSeen && path->route &&
                       settled(*path->route);
            },
            ROUTE_SETTLES_WITHIN_MS);
        EXPECT_TRUE(ok) << "the route did not settle; last seen: "
                        << (path && path->route ? path->route->line : "no route");
    }

    // The stream volume the server gives the window's stream, as a gain.
    double streamGain()
    {
        const std::optional<std::string> index =
            made.sinkInputWith("application.process.id = \"" + std::to_string(getpid()) + "\"");
        EXPECT_TRUE(index) << "the window's stream is not listed";
        const auto view = index ? audio::testing::sinkInputView(made.server(), std::stoul(*index)) : std::nullopt;
        EXPECT_TRUE(view);
        return view ? pathcheck::test::pipeWireGain(view->leftVolume) : 0.0;
    }

    // Opens the check as the Test button's menu does, with the source it
    // offers first or the one named `source`, and checks.
    Checked check(const std::string& source = {})
    {
        control<QPushButton>("btn_noiseOnOff")->actions().front()->trigger();
        auto* dialog = form->findChild<PathCheckDialog*>();
        EXPECT_NE(dialog, nullptr) << "the check did not open";
        if (dialog == nullptr)
            return {};
        Checked r;
        if (auto* box = dialog->findChild<QComboBox*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_SOURCE_BOX))) {
            if (!source.empty()) {
                const int at = box->findData(QString::fromStdString(source), Qt::UserRole);
                EXPECT_GE(at, 0) << source << " is not offered";
                box->setCurrentIndex(at);
            }
            r.source = box->currentData(Qt::UserRole).toString().toStdString();
            r.label = box->currentText().toStdString();
        }
        dialog->findChild<QPushButton*>(QString::fromLatin1(pathcheck::window::PATH_CHECK_BUTTON))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->busy(); }, CHECK_WITHIN_MS)) << "the check did not end";
        r.verdict = text(*dialog, pathcheck::window::PATH_CHECK_VERDICT);
        r.words = text(*dialog, pathcheck::window::PATH_CHECK_WORDS);
        r.status = text(*dialog, pathcheck::window::PATH_CHECK_STATUS);
        std::cout << "[ path     ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << "\n"
                  << "  recorded: " << r.label << " [" << r.source << "]\n  " << r.verdict << "\n  " << r.words
                  << "\n";
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return r;
    }

    // Stops the noise and reads what the stand-in received, with the noise
    // written for as long.
    std::vector<std::int32_t> stopAndRead(const StandInDevice& device, std::vector<synth::Frame>& written)
    {
        control<QPushButton>("btn_noiseOnOff")->click();
        EXPECT_TRUE(QTest::qWaitFor([] { return !ui::noiseut1::state().stream.TestOn; },
                                    audio::testing::WINDOW_ANSWER_MS));
        std::vector<std::int32_t> received = audio::testing::receivedSamples(device);
        written = pathcheck::test::writtenFrames(synth::Signal::Noise,
                                                 received.size() / synth::CHANNELS + synth::SAMPLE_RATE_HZ);
        return received;
    }

    static std::string text(const PathCheckDialog& dialog, const char* name)
    {
        const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text().toStdString() : std::string();
    }

    static void print(const char* what, const Received& r)
    {
        std::cout << "[ bytes    ] " << what << ": " << r.compared << " samples compared, " << r.beyond
                  << " beyond, the largest " << r.largestLsb << " LSB off\n";
    }

    audio::testing::StandIns made{audio::testing::testServerAddress()};
};

class PathCheckOnAStandIn : public PathCheckOnAServer {
protected:
    void SetUp() override
    {
        PathCheckOnAServer::SetUp();
        if (IsSkipped())
            return;
        if (!audio::testing::testServerIsPipeWire())
            GTEST_SKIP() << "the stand-ins are PipeWire's own ALSA sink and its graph's route, which PulseAudio has "
                            "not (with-test-server.sh pipewire)";
        const char* graph = std::getenv("SONIVEX_TEST_GRAPH_RATE");
        if (graph == nullptr || std::strtoul(graph, nullptr, 10) != synth::SAMPLE_RATE_HZ)
            GTEST_SKIP() << "needs the graph at 44,100 Hz (--graph-rate 44100)";
    }
};

// PulseAudio's own filter sinks in front of the test sink, where libpulse
// alone shows what the sink does.
class PathCheckOnPulseAudio : public PathCheckOnAServer {
protected:
    void SetUp() override
    {
        PathCheckOnAServer::SetUp();
        if (!IsSkipped() && audio::testing::testServerIsPipeWire())
            GTEST_SKIP() << "needs PulseAudio (with-test-server.sh pulseaudio)";
    }
};

// The level in dB the words give after `prefix` ("−18.06 dB"); NaN where
// none.
double dbAfter(const std::string& words, const std::string& prefix)
{
    const std::size_t at = words.find(prefix);
    const std::string rest = at == std::string::npos ? std::string() : words.substr(at + prefix.size());
    std::smatch m;
    if (!std::regex_search(rest, m, std::regex("(\u2212?)([0-9]+\\.[0-9]+) dB")))
        return std::nan("");
    return (m[1].length() > 0 ? -1.0 : 1.0) * std::stod(m[2].str());
}

// A check that recorded the device's own sink and found a further gain
// of `factorDb` on the way to it.
void expectScaledAtTheDevicesOwnSink(const Checked& r, const StandInDevice& device, double factorDb)
{
    EXPECT_EQ(r.source, device.name + ".monitor");
    EXPECT_TRUE(contains(r.label, OWN_SINK_LABEL)) << r.label;
    EXPECT_EQ(r.verdict, "Scaled by something other than the bar") << r.words << r.status;
    EXPECT_TRUE(contains(r.words, "The samples reached the device scaled")) << r.words;
    EXPECT_NEAR(dbAfter(r.words, "the measured factor"), factorDb, LEVEL_WITHIN_DB) << r.words;
}

TEST_F(PathCheckOnAStandIn, AnAlsaSinkAtFullVolumeIsTheDeviceAndGetsTheFramesAsWritten)
{
    const StandInDevice device = alsaStandIn("check_full");
    ASSERT_NO_FATAL_FAILURE(playTo(device.name));
    routeSettles([&](const OutputPath::Route& r) {
        return r.lastTapSource == device.name + ".monitor" && r.unchangedAfterTap.has_value();
    });
    const double gain = streamGain();
    const Checked r = check();
    EXPECT_EQ(r.source, device.name + ".monitor");
    EXPECT_TRUE(contains(r.label, OWN_SINK_LABEL)) << r.label;
    EXPECT_TRUE(std::regex_search(r.words, std::regex("reached the device unchanged( apart from the bar's level)?:")))
        << r.words << r.status;
    std::vector<synth::Frame> written;
    const Received got = compare(stopAndRead(device, written), written, gain, ROUNDED_WITHIN_LSB);
    print("ALSA stand-in at 100 %", got);
    EXPECT_GT(got.compared, synth::SAMPLE_RATE_HZ * synth::CHANNELS) << "the stand-in's copy was not found";
    EXPECT_EQ(got.beyond, 0U) << "the largest " << got.largestLsb << " LSB off";
}

TEST_F(PathCheckOnAStandIn, AnAlsaSinkAtHalfItsOwnVolumeIsNotCalledTheDeviceAndScalesAfterItsMonitor)
{
    const StandInDevice device = alsaStandIn("check_half");
    audio::testing::pactl(made.server(), "set-sink-volume " + device.name + " " + HALF_VOLUME);
    ASSERT_NO_FATAL_FAILURE(playTo(device.name));
    routeSettles([&](const OutputPath::Route& r) {
        return r.lastTapSource == device.name + ".monitor" && r.unchangedAfterTap == false;
    });
    const double gain = streamGain();
    const std::optional<std::uint32_t> sinkVolume = audio::testing::sinkVolume(made.server(), device.name);
    ASSERT_TRUE(sinkVolume);
    const Checked r = check();
    EXPECT_EQ(r.source, device.name + ".monitor");
    EXPECT_FALSE(contains(r.words, "reached the device")) << r.words;
    EXPECT_TRUE(contains(r.verdict, " at Monitor of Stand-in; changed after it")) << r.verdict;
    EXPECT_TRUE(contains(r.words, "Monitor of Stand-in")) << r.words;
    EXPECT_TRUE(contains(r.words, "After the monitor of Stand-in, the samples are scaled by \u221218.1 dB. So the "
                                  "device does not get the samples as they were recorded."))
        << r.words;
    std::vector<synth::Frame> written;
    const std::vector<std::int32_t> received = stopAndRead(device, written);
    const double level = levelAgainstWrittenDb(received, written, gain);
    std::cout << "[ bytes    ] ALSA stand-in at 50 %: level " << level << " dB against the written frames\n";
    EXPECT_NEAR(level, HALF_VOLUME_DB, LEVEL_WITHIN_DB);
    // Sample for sample: the device's own volume, once.
    const Received got =
        compare(received, written, gain * pathcheck::test::pipeWireGain(*sinkVolume), SCALED_WITHIN_LSB);
    print("ALSA stand-in at 50 %", got);
    EXPECT_GT(got.compared, synth::SAMPLE_RATE_HZ * synth::CHANNELS) << "the stand-in's copy was not found";
    EXPECT_EQ(got.beyond, 0U) << "the largest " << got.largestLsb << " LSB off";
}

// An effects program's sink, or a loopback: the check records the device's
// own sink, past the loop that scales.
TEST_F(PathCheckOnAStandIn, AVirtualSinkWhoseLoopbackCarriesItAtHalfReachesTheDeviceScaled)
{
    const StandInDevice device = alsaStandIn("check_loop");
    const std::string sink = "check_loop_sink";
    ASSERT_TRUE(made.nullSink(sink, "node.virtual=true device.description=\"Virtual Sink\""));
    std::string said;
    ASSERT_TRUE(made.module("module-loopback source=" + sink + ".monitor sink=" + device.name, &said)) << said;
    const std::optional<std::string> loop = made.sinkInputWith("node.name = \"output.loopback");
    ASSERT_TRUE(loop);
    audio::testing::pactl(made.server(), "set-sink-input-volume " + *loop + " " + HALF_VOLUME);
    ASSERT_NO_FATAL_FAILURE(playTo(sink));
    routeSettles([&](const OutputPath::Route& r) {
        return r.lastTapSource == device.name + ".monitor" && r.changedBeforeTap;
    });
    const double gain = streamGain();
    const Checked r = check();
    expectScaledAtTheDevicesOwnSink(r, device, HALF_VOLUME_DB);
    std::vector<synth::Frame> written;
    const std::vector<std::int32_t> received = stopAndRead(device, written);
    const double level = levelAgainstWrittenDb(received, written, gain);
    std::cout << "[ bytes    ] loop at 50 %: the stand-in's level " << level << " dB against the written frames\n";
    EXPECT_NEAR(level, HALF_VOLUME_DB, 2 * LEVEL_WITHIN_DB);
}

// A LADSPA gain of 0.5 (ladspa-sdk's amp) in a filter-chain in front of
// the device, as pipewire-pulse's module-ladspa-sink makes it: the check
// records the device's own sink, past the filter, and finds the scaling
// there; the device gets the written frames times the stream volume
// times 0.5, rounded once to 16 bits after the filter's float.
TEST_F(PathCheckOnAStandIn, ALadspaGainInFrontOfTheDeviceReachesItScaledByTheGain)
{
    const StandInDevice device = alsaStandIn("check_amp");
    const std::string sink = "check_amp_sink";
    std::string said;
    ASSERT_TRUE(made.module("module-ladspa-sink sink_name=" + sink + " sink_master=" + device.name +
                                " plugin=amp label=amp_stereo control=" + std::to_string(AMP_GAIN),
                            &said))
        << said;
    ASSERT_TRUE(made.hasSink(sink));
    ASSERT_NO_FATAL_FAILURE(playTo(sink));
    routeSettles([&](const OutputPath::Route& r) {
        return r.lastTapSource == device.name + ".monitor" && r.changedBeforeTap;
    });
    const double gain = streamGain();
    const Checked r = check();
    expectScaledAtTheDevicesOwnSink(r, device, AMP_GAIN_DB);
    EXPECT_FALSE(contains(r.words, UNCHANGED_AT_DEVICE)) << r.words;
    EXPECT_TRUE(contains(r.words, "Before this monitor, the graph shows:\n\u2022 At " + sink +
                                      " Sink, the samples are processed by " + sink + " Sink"))
        << r.words;
    std::vector<synth::Frame> written;
    const Received got = compare(stopAndRead(device, written), written, gain * AMP_GAIN, ROUNDED_WITHIN_LSB);
    print("LADSPA amp at 0.5", got);
    EXPECT_GT(got.compared, synth::SAMPLE_RATE_HZ * synth::CHANNELS) << "the stand-in's copy was not found";
    EXPECT_EQ(got.beyond, 0U) << "the largest " << got.largestLsb << " LSB off";
}

// A device held at 48 kHz in 24 bits: its monitor holds the samples before
// PipeWire converts them, so the check names the conversion after it and
// never says they reached the device unchanged.
TEST_F(PathCheckOnAStandIn, AnAlsaSinkAt48kHzIsNeverSaidToGetTheSamplesUnchanged)
{
    const std::optional<StandInDevice> device = made.alsaSink("check_48k", "S24LE", 48'000);
    ASSERT_TRUE(device);
    ASSERT_NO_FATAL_FAILURE(playTo(device->name));
    routeSettles([&](const OutputPath::Route& r) {
        return r.lastTapSource == device->name + ".monitor" && r.unchangedAfterTap == false;
    });
    const Checked r = check();
    EXPECT_EQ(r.source, device->name + ".monitor");
    EXPECT_FALSE(contains(r.words, UNCHANGED_AT_DEVICE)) << r.words;
    EXPECT_TRUE(contains(r.words, "resampled from 44,100 Hz to 48,000 Hz")) << r.words;
    EXPECT_TRUE(contains(r.words, "So the device does not get the samples as they were recorded.")) << r.words;
}

TEST_F(PathCheckOnAStandIn, ANullSinkWithAHeadsetsPropertiesNeverReachesTheDeviceUnchanged)
{
    const std::string sink = "check_bt";
    ASSERT_TRUE(made.nullSink(sink, "device.api=bluez5 api.bluez5.codec=sbc api.bluez5.profile=a2dp-sink "
                                    "device.bus=bluetooth device.description=Headset"));
    ASSERT_NO_FATAL_FAILURE(playTo(sink));
    routeSettles([](const OutputPath::Route& r) { return !r.lastTapSource.empty(); });
    const Checked r = check();
    EXPECT_FALSE(r.verdict.empty()) << r.status;
    EXPECT_FALSE(contains(r.words, UNCHANGED_AT_DEVICE)) << r.words;
}

// PulseAudio's pipe sink as the device: its monitor is what it writes, so
// the check calls it the device, and the bytes in the pipe must be the
// written frames times the stream volume, as PulseAudio's 16-bit volume
// (a fixed-point multiply, shifted down) makes them.
TEST_F(PathCheckOnPulseAudio, APipeSinkIsTheDeviceAndItsBytesAreTheWrittenFramesAtTheStreamVolume)
{
    const std::optional<StandInDevice> device = made.pipeSink("check_pipe");
    ASSERT_TRUE(device);
    ASSERT_NO_FATAL_FAILURE(playTo(device->name));
    const double gain = streamGain();
    const Checked r = check();
    EXPECT_EQ(r.source, device->name + ".monitor");
    EXPECT_TRUE(std::regex_search(r.words, std::regex("reached the device unchanged( apart from the bar's level)?:")))
        << r.words << r.status;
    std::vector<synth::Frame> written;
    const Received got = compare(stopAndRead(*device, written), written, gain, PULSE_S16_VOLUME_WITHIN_LSB);
    print("pipe sink", got);
    EXPECT_GT(got.compared, synth::SAMPLE_RATE_HZ * synth::CHANNELS) << "the stand-in's copy was not found";
    EXPECT_EQ(got.beyond, 0U) << "the largest " << got.largestLsb << " LSB off";
}

// A null sink carrying a PulseAudio Bluetooth headset's properties: its
// monitor holds what goes into the encoder, and the codec changes every
// sample after it.
TEST_F(PathCheckOnPulseAudio, ABluetoothSinkNeverReachesTheDeviceUnchanged)
{
    const std::string sink = "check_bt";
    ASSERT_TRUE(made.nullSink(sink, "device.api=bluez bluetooth.codec=sbc bluetooth.protocol=a2dp_sink "
                                    "device.bus=bluetooth device.description=Headset"));
    ASSERT_NO_FATAL_FAILURE(playTo(sink));
    const Checked r = check();
    EXPECT_EQ(r.source, sink + ".monitor");
    EXPECT_FALSE(r.verdict.empty()) << r.status;
    EXPECT_FALSE(contains(r.words, UNCHANGED_AT_DEVICE)) << r.words;
    EXPECT_TRUE(contains(r.words, "coded by SBC over A2DP, a lossy codec")) << r.words;
}

// PulseAudio's module-ladspa-sink (the same amp at 0.5) in front of the test
// sink: the filter sink's monitor carries what the stream plays to it,
// before the plugin, so it is not what the device gets. The check offers the
// test sink's own monitor first, which holds the plugin's output rounded to
// the test sink's 16 bits: there it finds the plugin's gain and nothing
// added.
TEST_F(PathCheckOnPulseAudio, ALadspaFilterSinkIsNeverCalledTheDeviceAndItsMasterShowsTheGain)
{
    const std::string sink = "check_amp_sink";
    std::string said;
    ASSERT_TRUE(made.module("module-ladspa-sink sink_name=" + sink + " sink_master=" +
                                std::string(audio::testing::TEST_SINK) +
                                " plugin=amp label=amp_stereo control=" + std::to_string(AMP_GAIN),
                            &said))
        << said;
    ASSERT_TRUE(made.hasSink(sink));
    ASSERT_NO_FATAL_FAILURE(playTo(sink));
    const Checked master = check();
    EXPECT_EQ(master.source, audio::testing::TEST_SINK_MONITOR);
    EXPECT_TRUE(contains(master.label, OWN_SINK_LABEL)) << master.label;
    EXPECT_EQ(master.verdict, "Scaled by something other than the bar") << master.words << master.status;
    EXPECT_TRUE(contains(master.words, "The samples reached the device scaled")) << master.words;
    EXPECT_NEAR(dbAfter(master.words, "the measured factor"), AMP_GAIN_DB, LEVEL_WITHIN_DB) << master.words;

    const Checked own = check(sink + ".monitor");
    EXPECT_EQ(own.source, sink + ".monitor");
    EXPECT_FALSE(own.verdict.empty()) << own.status;
    EXPECT_FALSE(contains(own.words, "reached the device")) << own.words;
    EXPECT_TRUE(contains(own.words, "This sink is a filter: it passes the samples on to Null Output after "
                                    "processing them, and its monitor holds them before that."))
        << own.words;
}

} // namespace
} // namespace sonivex::evidence
