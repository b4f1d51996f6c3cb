// The Test button's tooltip while the signal plays, end to end on the run's
// test server, on the paths users have past the first sink. On PipeWire the
// stand-ins run the server's own code: its ALSA sink on an ALSA file PCM
// over null (defined in the server's HOME), a virtual sink whose monitor a
// loopback or pw-link carries to it, null sinks carrying a headset's or a
// network sink's properties. The report must name the route and say what
// changes the samples; where it says they reach the device unchanged, the
// bytes the stand-in wrote must be the frames written. On PulseAudio, a
// filter or combine sink in front of the test sink must not read as
// unchanged. Network modules are never loaded: the network sink is a null
// sink with node.network set.
#include "fed_stream.h"
#include "server_waits.h"
#include "stand_ins.h"
#include "test_server.h"

#include "audio/pulse/backend.h"
#include "ui/output_path_query.h"
#include "synth/synth.h"
#include "ui/output_path_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;
using testing::Counting;
using testing::eventually;
using testing::Player;
using testing::TEST_SINK;

const Counting counting;
// Buffers played before the report is read: enough for the graph to link
// the stream and for the backend to judge the graph's rate.
constexpr std::size_t WARM_UP_BUFFERS = 12;
// Played once the report is read, for the stand-in's bytes: about 2 s,
// every frame of which must reach the device (a device that joins the graph
// late may miss the first ones).
constexpr std::size_t HEARD_BUFFERS = 24;
constexpr std::size_t HEARD_FRAMES = HEARD_BUFFERS * testing::FED_FRAMES;
constexpr auto ROUTE_SETTLES_WITHIN = 10s;
constexpr char UNCHANGED[] = "The 44,100 Hz 16-bit samples reach ";
constexpr char NOT_UNCHANGED[] = "The samples do not reach ";
constexpr char HALF_VOLUME_DB[] = "\u221218.1 dB";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Everything a case builds, gone again after it, with the test sink the
// default once more.
using MadeOnServer = testing::StandIns;
using testing::StandInDevice;

// PipeWire's ALSA sink, in S16LE or S32LE at 44.1 kHz.
StandInDevice makeAlsaStandIn(MadeOnServer& made, const std::string& name, const std::string& format)
{
    const std::optional<StandInDevice> s = made.alsaSink(name, format, synth::SAMPLE_RATE_HZ);
    EXPECT_TRUE(s) << "no ALSA stand-in " << name;
    return s.value_or(StandInDevice{name, format, synth::SAMPLE_RATE_HZ, {}});
}

std::string nullSink(MadeOnServer& made, const std::string& name, const std::string& properties)
{
    EXPECT_TRUE(made.nullSink(name, properties)) << "no null sink " << name;
    return name;
}

void loadModule(MadeOnServer& made, const std::string& args)
{
    std::string said;
    ASSERT_TRUE(made.module(args, &said)) << args << ": " << said;
}

// The stand-in's file against the counting frames: from the first frame of
// sound on, every frame the next one written, each sample the written
// one, widened to 32 bits with zeros below where the device takes S32LE.
// Returns the frames that matched; the test fails at the first that does
// not, but for silence after the end.
std::size_t framesMatching(const StandInDevice& device)
{
    const std::vector<std::int32_t> samples = testing::receivedSamples(device);
    const bool wide = device.format == "S32LE";
    const auto sample = [&](std::size_t i, bool& exact) -> int {
        if (!wide)
            return samples[i];
        exact = exact && (samples[i] & 0xFFFF) == 0;
        return samples[i] >> 16;
    };
    const std::size_t frames = samples.size() / 2;
    std::optional<synth::Frame> previous;
    std::size_t matched = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        bool exact = true;
        const synth::Frame frame{static_cast<std::int16_t>(sample(2 * f, exact)),
                                 static_cast<std::int16_t>(sample(2 * f + 1, exact))};
        if (!previous) {
            if (!testing::silent(frame)) {
                EXPECT_TRUE(Counting::isCounting(frame) && exact) << "the first frame of sound is no frame written";
                previous = frame;
                matched = 1;
            }
            continue;
        }
        if (testing::silent(frame)) {
            // Silence only after the last frame written.
            for (std::size_t rest = f; rest < frames; ++rest) {
                bool zero = true;
                EXPECT_TRUE(sample(2 * rest, zero) == 0 && sample(2 * rest + 1, zero) == 0 && zero)
                    << "sound again at frame " << rest << " after silence at " << f;
                if (!zero)
                    break;
            }
            break;
        }
        EXPECT_TRUE(Counting::follows(*previous, frame) && exact)
            << "frame " << f << " of the device is not the next frame written, after " << matched << " that were";
        if (!Counting::follows(*previous, frame) || !exact)
            break;
        previous = frame;
        ++matched;
    }
    return matched;
}

struct Played {
    std::string toolTip;
    std::optional<OutputPath> path;
    std::uint64_t written = 0;
};

// Plays to `sink` as the default sink until the report's route reaches a
// node named `end` as `settled` wants it, then reads the tooltip, and
// plays on for `more` buffers. With `askedRateHz`, the stream asks for that
// device rate, as after OK in the format chooser.
Played playAndReport(const MadeOnServer& made, const std::string& sink,
                     const std::function<bool(const OutputPath::Route&)>& settled, std::size_t more = 0,
                     std::uint32_t askedRateHz = 0)
{
    testing::pactl(made.server(), "set-default-sink " + sink);
    Played played;
    PulseWaveBackend be;
    const ScopedWaveBackend installed(be);
    be.requestDeviceRate(askedRateHz);
    EXPECT_GT(be.getNumDevs(), 0U);
    {
        Player player(be, counting);
        EXPECT_TRUE(player.opened());
        if (!player.opened())
            return played;
        EXPECT_TRUE(player.play(WARM_UP_BUFFERS));
        OutputPath path;
        const bool ok = eventually(
            [&] {
                return player.play(1) && be.getOutputPath(player.handle(), &path) == MMSYSERR_NOERROR &&
                       (!path.onPipeWire ||
                        (path.graphRate != OutputPath::GraphRate::NotSeen && path.route && settled(*path.route)));
            },
            ROUTE_SETTLES_WITHIN);
        EXPECT_TRUE(ok) << "the route did not settle; last seen: " << (path.route ? path.route->line : "no route");
        played.path = path;
        played.toolTip = ui::playingToolTipText(true, player.handle()).value_or("");
        EXPECT_TRUE(player.play(more));
        played.written = player.written();
    }
    return played;
}

bool endsAt(const OutputPath::Route& route, const std::string& end)
{
    return route.end == end && !route.lastTapSource.empty();
}

class RouteReportOnPipeWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::testServerAvailable() || !testing::testServerIsPipeWire())
            GTEST_SKIP() << "needs PipeWire's pulse server (with-test-server.sh pipewire)";
        const char* graph = std::getenv("SONIVEX_TEST_GRAPH_RATE");
        if (graph == nullptr || std::strtoul(graph, nullptr, 10) != 44'100)
            GTEST_SKIP() << "needs the graph at 44,100 Hz (--graph-rate 44100)";
    }

    MadeOnServer made{testing::testServerAddress()};
};

void print(const char* what, const Played& played)
{
    std::cout << "[ report   ] " << what << ":\n" << played.toolTip << "\n";
}

// Every hop a known identity: the report says unchanged (widened, for
// S32LE), and the stand-in got every frame written.
TEST_F(RouteReportOnPipeWire, AnAlsaSinkAtFullVolumeReadsUnchangedAndGetsEveryFrame)
{
    struct Case {
        const char* format;
        const char* widened;
    };
    for (const Case& c : {Case{"S16LE", nullptr}, Case{"S32LE", "The server widens the 16-bit samples to 32-bit,"}}) {
        SCOPED_TRACE(c.format);
        MadeOnServer here{made.server()};
        const StandInDevice device = makeAlsaStandIn(here, std::string("report_") + c.format, c.format);
        const Played played =
            playAndReport(here, device.name, [](const OutputPath::Route& r) { return endsAt(r, "Stand-in"); },
                          HEARD_BUFFERS);
        const std::string& text = played.toolTip;
        EXPECT_TRUE(contains(text, std::string("Route: Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, ") + c.format))
            << text;
        EXPECT_TRUE(contains(text, std::string(UNCHANGED) + "it unchanged")) << text;
        EXPECT_FALSE(contains(text, NOT_UNCHANGED)) << text;
        if (c.widened != nullptr) {
            EXPECT_TRUE(contains(text, c.widened)) << text;
        }
        print(c.format, played);
        const std::size_t heard = framesMatching(device);
        EXPECT_GE(heard, HEARD_FRAMES) << "of " << played.written << " written";
        std::cout << "[ bytes    ] " << c.format << ": " << heard << " frames at the stand-in exactly as written, of "
                  << played.written << "\n";
    }
}

// A device held at 48 kHz in 24 bits: PipeWire converts in front of it
// whether or not the stream asks for 44.1 kHz.
TEST_F(RouteReportOnPipeWire, AnAlsaSinkAt48kHzIn24BitsReadsResampledWithOrWithoutTheRateAsked)
{
    constexpr std::uint32_t DEVICE_RATE_HZ = 48'000;
    for (const std::uint32_t asked : {0U, synth::SAMPLE_RATE_HZ}) {
        SCOPED_TRACE(asked == 0 ? "no rate asked" : "44,100 Hz asked");
        MadeOnServer here{made.server()};
        const std::optional<StandInDevice> device =
            here.alsaSink("report_48k_" + std::to_string(asked), "S24LE", DEVICE_RATE_HZ);
        ASSERT_TRUE(device);
        const Played played = playAndReport(
            here, device->name,
            [](const OutputPath::Route& r) { return endsAt(r, "Stand-in") && r.unchangedAfterTap == false; }, 0,
            asked);
        const std::string& text = played.toolTip;
        EXPECT_TRUE(contains(text, "Route: Sonivex \u2192 Stand-in, ALSA, 48,000 Hz, S24LE")) << text;
        EXPECT_TRUE(contains(text, std::string(NOT_UNCHANGED) + "it unchanged:")) << text;
        EXPECT_TRUE(contains(text, "the samples are resampled from 44,100 Hz to 48,000 Hz")) << text;
        EXPECT_FALSE(contains(text, UNCHANGED)) << text;
        print(asked == 0 ? "ALSA sink at 48 kHz, S24LE" : "ALSA sink at 48 kHz, S24LE, 44,100 Hz asked", played);
    }
}

TEST_F(RouteReportOnPipeWire, AnAlsaSinkAtHalfItsOwnVolumeReadsScaled)
{
    const StandInDevice device = makeAlsaStandIn(made, "report_half", "S16LE");
    testing::pactl(made.server(), "set-sink-volume " + device.name + " 50%");
    const Played played = playAndReport(made, device.name, [](const OutputPath::Route& r) {
        return endsAt(r, "Stand-in") && r.unchangedAfterTap == false;
    });
    const std::string& text = played.toolTip;
    EXPECT_TRUE(contains(text, "Route: Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE")) << text;
    EXPECT_TRUE(contains(text, std::string(NOT_UNCHANGED) + "it unchanged:")) << text;
    EXPECT_TRUE(contains(text, std::string("After the monitor of Stand-in, the samples are scaled by ") +
                                   HALF_VOLUME_DB))
        << text;
    EXPECT_FALSE(contains(text, UNCHANGED)) << text;
    print("ALSA sink at 50 %", played);
}

// An effects program's sink, or a loopback: the route goes on past the
// first sink, and the report says so before and while the signal plays.
TEST_F(RouteReportOnPipeWire, AVirtualSinkWhoseMonitorALoopbackCarriesAtHalfReadsScaledOnTheWay)
{
    const StandInDevice device = makeAlsaStandIn(made, "report_loop", "S16LE");
    const std::string sink = nullSink(made, "report_loop_sink", "node.virtual=true device.description=\"Virtual Sink\"");
    loadModule(made, "module-loopback source=" + sink + ".monitor sink=" + device.name);
    const std::optional<std::string> loopInput = made.sinkInputWith("node.name = \"output.loopback");
    ASSERT_TRUE(loopInput);
    testing::pactl(made.server(), "set-sink-input-volume " + *loopInput + " 50%");
    const std::regex line("Route: Sonivex \u2192 Virtual Sink \u2192 loopback-[0-9-]+ \u2192 Stand-in, ALSA, 44,100 "
                          "Hz, S16LE\n");
    const std::regex scaled("\u2022 At loopback-[0-9-]+, the samples are scaled by \u221218\\.1 dB\\.");

    testing::pactl(made.server(), "set-default-sink " + sink);
    std::string predicted;
    {
        PulseWaveBackend be;
        EXPECT_GT(be.getNumDevs(), 0U);
        OutputPath before;
        EXPECT_TRUE(eventually(
            [&] {
                return be.getOutputPath(NULL_HWAVEOUT, &before) == MMSYSERR_NOERROR && before.route &&
                       before.route->changedBeforeTap;
            },
            ROUTE_SETTLES_WITHIN));
        predicted = ui::outputPathText(before, fixedPcmFormat());
    }
    EXPECT_TRUE(std::regex_search(predicted, line)) << predicted;
    EXPECT_TRUE(contains(predicted, "When the signal plays, the samples would not reach Stand-in unchanged:"))
        << predicted;
    EXPECT_TRUE(std::regex_search(predicted, scaled)) << predicted;
    std::cout << "[ report   ] before playing:\n" << predicted << "\n";

    const Played played = playAndReport(made, sink, [](const OutputPath::Route& r) {
        return endsAt(r, "Stand-in") && r.changedBeforeTap;
    });
    const std::string& text = played.toolTip;
    EXPECT_TRUE(std::regex_search(text, line)) << text;
    EXPECT_TRUE(contains(text, std::string(NOT_UNCHANGED) + "Stand-in unchanged:")) << text;
    EXPECT_TRUE(std::regex_search(text, scaled)) << text;
    EXPECT_FALSE(contains(text, UNCHANGED)) << text;
    ASSERT_TRUE(played.path && played.path->route);
    EXPECT_EQ(played.path->route->lastTapSource, device.name + ".monitor");
    print("virtual sink, loopback at 50 %", played);
}

TEST_F(RouteReportOnPipeWire, AVirtualSinkPwLinkedToTheDeviceReadsUnchangedAndTheDeviceGetsEveryFrame)
{
    const StandInDevice device = makeAlsaStandIn(made, "report_ee", "S16LE");
    const std::string sink = nullSink(made, "report_ee_sink", "node.virtual=true device.description=\"Effects Sink\"");
    ASSERT_TRUE(eventually(
        [&] { return contains(testing::commandOutput("pw-link -o 2>/dev/null"), sink + ":monitor_FR"); },
        ROUTE_SETTLES_WITHIN));
    for (const char* channel : {"FL", "FR"})
        testing::commandOutput("pw-link " + sink + ":monitor_" + channel + " " + device.name + ":playback_" +
                               channel + " 2>&1");
    const Played played = playAndReport(
        made, sink, [](const OutputPath::Route& r) { return endsAt(r, "Stand-in"); }, HEARD_BUFFERS);
    const std::string& text = played.toolTip;
    EXPECT_TRUE(contains(text, "Route: Sonivex \u2192 Effects Sink \u2192 Stand-in, ALSA, 44,100 Hz, S16LE")) << text;
    EXPECT_TRUE(contains(text, std::string(UNCHANGED) + "Stand-in unchanged")) << text;
    print("virtual sink pw-linked to the device", played);
    const std::size_t heard = framesMatching(device);
    EXPECT_GE(heard, HEARD_FRAMES) << "of " << played.written << " written";
    std::cout << "[ bytes    ] pw-linked: " << heard << " frames at the stand-in exactly as written, of "
              << played.written << "\n";
}

// A LADSPA gain of 0.5 in front of the device, as pipewire-pulse's
// module-ladspa-sink makes it: a filter-chain whose sink side the stream
// plays to and whose stream side plays to the stand-in. The report names
// the chain on the way and that it processes the samples; what the plugin
// does the graph does not show, so never unchanged. The bytes it leaves
// are checked by the path check's case (path_check_device_tests).
TEST_F(RouteReportOnPipeWire, ALadspaFilterChainInFrontOfTheDeviceReadsProcessed)
{
    const StandInDevice device = makeAlsaStandIn(made, "report_amp", "S16LE");
    const std::string sink = "report_amp_sink";
    loadModule(made, "module-ladspa-sink sink_name=" + sink + " sink_master=" + device.name +
                         " plugin=amp label=amp_stereo control=0.5");
    ASSERT_TRUE(made.hasSink(sink));
    const Played played = playAndReport(made, sink, [](const OutputPath::Route& r) {
        return endsAt(r, "Stand-in") && r.changedBeforeTap;
    });
    const std::string& text = played.toolTip;
    EXPECT_TRUE(contains(text, "Route: Sonivex \u2192 " + sink + " Sink \u2192 Stand-in, ALSA, 44,100 Hz, S16LE\n"))
        << text;
    EXPECT_TRUE(contains(text, sink + " Sink is a filter chain; the samples are processed by " + sink + " Sink"))
        << text;
    EXPECT_TRUE(contains(text, std::string(NOT_UNCHANGED) + "Stand-in unchanged:")) << text;
    EXPECT_TRUE(contains(text, "\u2022 At " + sink + " Sink, the samples are processed by " + sink + " Sink")) << text;
    EXPECT_FALSE(contains(text, UNCHANGED)) << text;
    ASSERT_TRUE(played.path && played.path->route);
    EXPECT_EQ(played.path->route->lastTapSource, device.name + ".monitor");
    print("LADSPA amp at 0.5 in front of the device", played);
}

// Paths that can only be classified: the samples are coded, or leave the
// machine.
TEST_F(RouteReportOnPipeWire, ABluetoothOrNetworkSinkNeverReadsUnchanged)
{
    struct Case {
        const char* name;
        const char* properties;
        const char* line;
        const char* says;
    };
    for (const Case& c :
         {Case{"report_bt",
               "device.api=bluez5 api.bluez5.codec=sbc api.bluez5.profile=a2dp-sink device.bus=bluetooth "
               "device.description=Headset",
               "Route: Sonivex \u2192 Headset, Bluetooth, SBC (A2DP)",
               "coded by SBC over A2DP, a lossy codec: no sample reaches the device unchanged"},
          Case{"report_net", "node.network=true device.description=Net", "Route: Sonivex \u2192 Net, network sink",
               "sent over the network: what leaves the machine is not checked"}}) {
        SCOPED_TRACE(c.name);
        MadeOnServer here{made.server()};
        const std::string sink = nullSink(here, c.name, c.properties);
        const Played played =
            playAndReport(here, sink, [](const OutputPath::Route& r) { return !r.lastTapSource.empty(); });
        const std::string& text = played.toolTip;
        EXPECT_TRUE(contains(text, c.line)) << text;
        EXPECT_TRUE(contains(text, c.says)) << text;
        EXPECT_FALSE(contains(text, UNCHANGED)) << text;
        print(c.name, played);
    }
}

// The test server's own null sink, where the sound ends: the report stays
// as it was, unchanged where the sink runs at the stream's rate, converted
// where it does not (PipeWire 1.4.2 keeps its null sinks at 48 kHz).
TEST_F(RouteReportOnPipeWire, TheTestSinkLeadsNowhereAndReadsAsBefore)
{
    const Played played = playAndReport(made, std::string(TEST_SINK), [](const OutputPath::Route& r) {
        return r.endsAtFirstSink;
    });
    const std::string& text = played.toolTip;
    EXPECT_TRUE(std::regex_search(text, std::regex("Route: Sonivex \u2192 [^\n]+ \\(leads nowhere\\)\n"))) << text;
    const bool atStreamRate = testing::pipeWireNodeRateHz(std::string(TEST_SINK)) == synth::SAMPLE_RATE_HZ;
    EXPECT_EQ(contains(text, std::string(UNCHANGED) + "it unchanged"), atStreamRate) << text;
    print("the test sink", played);
}

// PulseAudio's filter and combine sinks in front of the test sink: libpulse
// shows where they pass the samples on, and the report claims nothing of
// what the filter (a LADSPA plugin among them) or the combining does.
TEST(RouteReportOnPulseAudio, AFilterOrCombineSinkNeverReadsUnchanged)
{
    if (!testing::testServerAvailable() || testing::testServerIsPipeWire())
        GTEST_SKIP() << "needs PulseAudio (with-test-server.sh pulseaudio)";
    struct Case {
        const char* name;
        const char* module;
        const char* says;
        const char* verdict;
    };
    const std::string master(TEST_SINK);
    for (const Case& c :
         {Case{"report_virtual", "module-virtual-sink sink_name=report_virtual master=nullsink",
               "is a filter: it passes the samples on to Null Output after processing them",
               "Whether the samples reach Null Output unchanged is not known."},
          Case{"report_remap",
               "module-remap-sink sink_name=report_remap master=nullsink channels=2 "
               "channel_map=front-right,front-left",
               "is a filter: it passes the samples on to Null Output after processing them",
               "Whether the samples reach Null Output unchanged is not known."},
          // ladspa-sdk's amp at a gain of 0.5: the sink carries the plugin's
          // name in its description.
          Case{"report_ladspa",
               "module-ladspa-sink sink_name=report_ladspa sink_master=nullsink plugin=amp label=amp_stereo "
               "control=0.5",
               "LADSPA Plugin Stereo Amplifier on Null Output is a filter: it passes the samples on to Null Output "
               "after processing them",
               "Whether the samples reach Null Output unchanged is not known."},
          Case{"report_combine", "module-combine-sink sink_name=report_combine slaves=nullsink,report_other",
               "combines devices: it passes the samples on to Null Output and Other, each through a stream of its "
               "own",
               "Whether the samples reach the devices unchanged is not known."}}) {
        SCOPED_TRACE(c.name);
        MadeOnServer made{testing::testServerAddress()};
        if (std::string(c.name) == "report_combine")
            nullSink(made, "report_other", "device.description=Other");
        loadModule(made, c.module);
        ASSERT_TRUE(made.hasSink(c.name));
        const Played played = playAndReport(made, c.name, [](const OutputPath::Route&) { return true; });
        const std::string& text = played.toolTip;
        EXPECT_TRUE(contains(text, c.says)) << text;
        EXPECT_TRUE(contains(text, c.verdict)) << text;
        EXPECT_FALSE(contains(text, UNCHANGED)) << text;
        print(c.name, played);
    }
}

// A null sink carrying a PulseAudio Bluetooth headset's properties, as
// module-bluez5-device sets them: the report names the codec and never
// says unchanged.
TEST(RouteReportOnPulseAudio, ABluetoothSinkReadsCodedBySbc)
{
    if (!testing::testServerAvailable() || testing::testServerIsPipeWire())
        GTEST_SKIP() << "needs PulseAudio (with-test-server.sh pulseaudio)";
    MadeOnServer made{testing::testServerAddress()};
    const std::string sink = nullSink(made, "report_bt",
                                      "device.api=bluez bluetooth.codec=sbc bluetooth.protocol=a2dp_sink "
                                      "device.bus=bluetooth device.description=Headset");
    const Played played = playAndReport(made, sink, [](const OutputPath::Route&) { return true; });
    const std::string& text = played.toolTip;
    EXPECT_TRUE(contains(text, std::string(NOT_UNCHANGED) + "it unchanged:")) << text;
    EXPECT_TRUE(contains(text, "After the monitor of Headset, the samples are coded by SBC over A2DP, a lossy codec"))
        << text;
    EXPECT_FALSE(contains(text, UNCHANGED)) << text;
    print("Bluetooth headset", played);
}

// PulseAudio's pipe sink as the device: the report says the samples reach
// it unchanged, and the pipe holds every frame written.
TEST(RouteReportOnPulseAudio, APipeSinkReadsUnchangedAndGetsEveryFrame)
{
    if (!testing::testServerAvailable() || testing::testServerIsPipeWire())
        GTEST_SKIP() << "needs PulseAudio (with-test-server.sh pulseaudio)";
    MadeOnServer made{testing::testServerAddress()};
    const std::optional<StandInDevice> device = made.pipeSink("report_pipe");
    ASSERT_TRUE(device);
    const Played played =
        playAndReport(made, device->name, [](const OutputPath::Route&) { return true; }, HEARD_BUFFERS);
    const std::string& text = played.toolTip;
    EXPECT_TRUE(contains(text, std::string(UNCHANGED) + "it unchanged")) << text;
    EXPECT_FALSE(contains(text, NOT_UNCHANGED)) << text;
    print("pipe sink", played);
    const std::size_t heard = framesMatching(*device);
    EXPECT_GE(heard, HEARD_FRAMES) << "of " << played.written << " written";
    std::cout << "[ bytes    ] pipe sink: " << heard << " frames in the pipe exactly as written, of " << played.written
              << "\n";
}

} // namespace
} // namespace sonivex::audio
