// Where a recording was taken on the way to the device, and what the check
// may then say reached it: only the monitor of the device's own sink, with
// every step after it a known identity, stands for the device.
#include "pathcheck/tap_reading.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonivex::pathcheck {
namespace {

// Feeds hand-built recordings to readTap and checks four things: whether the place recorded stands
// for the device, what it is called, whether the samples change after it, and what the note tells
// the user. The helpers build a PipeWire route and a monitor, cases() varies them into one table,
// and a single parameterised test runs each row. PulseAudio rows carry no route and rest on the
// stream's sink, the sinks it passes samples on to and the step after it; PipeWire rows rest on
// the route, if there is one. The last test covers headingAt, which turns a reading into a
// heading.
constexpr char STAND_IN_MONITOR[] = "alsa_output.stand_in.monitor";
constexpr char EFFECTS_MONITOR[] = "effects_sink.monitor";

// `unchangedAfterTap` has three states: true lets the tap stand for the device, false means the
// samples change after it, and nullopt means that cannot be judged. The route is marked as changed
// before the tap throughout, which must not stop the tap from standing for the device.
audio::OutputPath::Route routeToStandIn(std::optional<bool> unchangedAfterTap, std::string afterTap)
{
    return {.line = "Sonivex \u2192 Effects Sink \u2192 loopback \u2192 Stand-in, ALSA, 44,100 Hz, S16LE",
            .sentences = {},
            .changedBeforeTap = true,
            .lastTapSource = STAND_IN_MONITOR,
            .unchangedAfterTap = unchangedAfterTap,
            .afterTap = std::move(afterTap)};
}

// The path is set even when `route` is nullopt, so cases() can reach through it to add a
// PulseAudio sink's details. The monitor starts out as not that of the stream's sink; cases that
// need it set the flag themselves.
RecordedAt monitorOn(bool pipeWire, std::string source, std::string description,
                     std::optional<audio::OutputPath::Route> route)
{
    audio::OutputPath path;
    path.route = std::move(route);
    return {.source = std::move(source),
            .description = std::move(description),
            .monitor = true,
            .monitorOfStreamSink = false,
            .onPipeWire = pipeWire,
            .path = std::move(path)};
}

// `says` holds fragments the note must contain, and an empty list demands an empty note.
// `changedAfter` comes last with a default, so only rows where the samples are known to change
// spell it out.
struct TapCase {
    std::string name;
    RecordedAt recorded;
    bool atDevice;
    std::string where;
    std::vector<std::string> says;
    bool changedAfter = false;
};

void PrintTo(const TapCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<TapCase> cases()
{
    RecordedAt pulseOwn = monitorOn(false, "null.monitor", "Monitor of Null Output", std::nullopt);
    pulseOwn.monitorOfStreamSink = true;
    // An input rather than a monitor, with no path given.
    RecordedAt loop{.source = "alsa_input.line", .description = "Line In", .monitor = false};
    using Through = audio::OutputPath::PassedOn::Through;
    // The sinks the samples are passed on to by name, then the monitors of those sinks by source.
    const audio::OutputPath::PassedOn filter{Through::Filter, {"Null Output"}, {"null.monitor"}};
    // This is the stream's own sink, which alone would stand for the device as in pulseOwn; the
    // filter behind it takes that away, as its monitor holds the samples before they are
    // processed.
    RecordedAt filterOwn = monitorOn(false, "amp.monitor", "Monitor of Amplifier on Null Output", std::nullopt);
    filterOwn.monitorOfStreamSink = true;
    filterOwn.path->passedOn = filter;
    // The reverse of filterOwn: not the stream's sink, but its source is the monitor listed in
    // `filter`, so it does stand for the device.
    RecordedAt filterMaster = monitorOn(false, "null.monitor", "Monitor of Null Output", std::nullopt);
    filterMaster.path->passedOn = filter;
    // Copied from filterOwn, so the source and description stay the amplifier's, and the row
    // expects that name in `where`.
    RecordedAt combineOwn = filterOwn;
    combineOwn.path->passedOn = audio::OutputPath::PassedOn{Through::Combine, {"A", "B"}, {"a.monitor", "b.monitor"}};
    RecordedAt headset = monitorOn(false, "bluez_sink.monitor", "Monitor of Headset", std::nullopt);
    headset.monitorOfStreamSink = true;
    // The flag beside the sentence says whether the step is known to change the samples. True here
    // makes the reading changed after the tap; false, as for the network sink below, leaves it
    // unknown.
    headset.path->sinkStep = audio::OutputPath::SinkStep{
        "After the monitor of Headset, the samples are coded by SBC over A2DP, a lossy codec: no sample reaches "
        "the device unchanged.",
        true};
    // Only the step is replaced, so `where` is still "Monitor of Headset" although the sentence
    // speaks of Net.
    RecordedAt network = headset;
    network.path->sinkStep = audio::OutputPath::SinkStep{
        "After the monitor of Net, the samples are sent over the network: what leaves the machine is not checked.",
        false};
    // Its source is among the combine sink's monitors, just as filterMaster's is in the filter's
    // list, yet it must not stand for the device: the signal goes to A and B, each at its own rate
    // and volume.
    RecordedAt combineSlave = monitorOn(false, "a.monitor", "Monitor of A", std::nullopt);
    combineSlave.path->passedOn = combineOwn.path->passedOn;
    return {
        {"the monitor of the stream's sink on PulseAudio", pulseOwn, true, "the device", {}},
        {"another sink's monitor on PulseAudio", monitorOn(false, "other.monitor", "Monitor of Other", std::nullopt),
         false, "Monitor of Other", {"not that of the sink the signal plays to"}},
        {"a monitor on PipeWire without its graph", monitorOn(true, EFFECTS_MONITOR, "Monitor of Effects Sink", std::nullopt),
         false, "Monitor of Effects Sink", {"PipeWire's graph was not seen", "its own volume, resampler"}},
        {"the device's own sink with every step after it an identity",
         monitorOn(true, STAND_IN_MONITOR, "Monitor of Stand-in",
                   routeToStandIn(true, "Every step after the monitor of Stand-in is a known identity.")),
         true, "the device", {"Every step after the monitor of Stand-in is a known identity."}},
        {"the device's own sink at half volume",
         monitorOn(true, STAND_IN_MONITOR, "Monitor of Stand-in",
                   routeToStandIn(false, "After its monitor, Stand-in scales the samples by \u221218.1 dB.")),
         false, "Monitor of Stand-in",
         {"scales the samples by \u221218.1 dB.", "So the device does not get the samples as they were recorded."},
         true},
        {"the device's own sink behind a loop that scales",
         [] {
             RecordedAt r = monitorOn(true, STAND_IN_MONITOR, "Monitor of Stand-in",
                                      routeToStandIn(true, "Every step after the monitor of Stand-in is a known identity."));
             // Changes before the tap are already in the recording, so they add a bullet to the
             // note but leave `atDevice` true.
             r.path->route->beforeTap = {"At loopback, the samples are scaled by \u221218.1 dB."};
             return r;
         }(),
         true, "the device",
         {"is a known identity. Before this monitor, the graph shows:\n\u2022 At loopback, the samples are scaled by "
          "\u221218.1 dB."}},
        {"the device's own sink with a step that cannot be judged",
         monitorOn(true, STAND_IN_MONITOR, "Monitor of Stand-in",
                   routeToStandIn(std::nullopt, "Whether Stand-in's volume acts in software is not known.")),
         false, "Monitor of Stand-in", {"So whether the device gets the samples as they were recorded is not known."}},
        {"the first of two sinks",
         monitorOn(true, EFFECTS_MONITOR, "Monitor of Effects Sink", routeToStandIn(true, "identity")), false,
         "Monitor of Effects Sink",
         {"This monitor is not the last place before the device: the route goes on (Sonivex \u2192 Effects Sink",
          "Record the monitor of the device's own sink"}},
        {"a route that reaches no device",
         monitorOn(true, "null.monitor", "Monitor of Null Output",
                   audio::OutputPath::Route{.line = "Sonivex \u2192 Null Output", .lastTapSource = {}}),
         false, "Monitor of Null Output", {"The route (Sonivex \u2192 Null Output) reaches no device the graph shows"}},
        {"an input looped from the device", loop, false, "Line In", {"the one proof past the device"}},
        {"a PulseAudio filter sink's own monitor", filterOwn, false, "Monitor of Amplifier on Null Output",
         {"This sink is a filter: it passes the samples on to Null Output after processing them, and its monitor "
          "holds them before that. Record the monitor of Null Output to check what reaches its device."}},
        {"the monitor of the sink a PulseAudio filter passes the samples on to", filterMaster, true, "the device", {}},
        {"a PulseAudio combine sink's own monitor", combineOwn, false, "Monitor of Amplifier on Null Output",
         {"This sink is a combine sink: it passes the samples on to A and B, each at its own rate and volume"}},
        {"a PulseAudio Bluetooth sink's monitor", headset, false, "Monitor of Headset",
         {"coded by SBC over A2DP", "So the device does not get the samples as they were recorded."},
         true},
        {"a PulseAudio network sink's monitor", network, false, "Monitor of Headset",
         {"what leaves the machine is not checked.",
          "So whether the device gets the samples as they were recorded is not known."}},
        {"one of a PulseAudio combine sink's slaves", combineSlave, false, "Monitor of A",
         {"not that of the sink the signal plays to"}},
    };
}

class TapReadings : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapReadings, StandForTheDeviceOnlyWhereNothingAfterTheTapChangesTheSamples)
{
    const TapCase& c = GetParam();
    const TapReading r = readTap(c.recorded);
    EXPECT_EQ(r.atDevice, c.atDevice);
    EXPECT_EQ(r.where, c.where);
    EXPECT_EQ(r.changedAfter, c.changedAfter);
    // Each fragment is looked for on its own, so wording between fragments may change freely, and
    // their order is not checked.
    for (const std::string& s : c.says)
        EXPECT_NE(r.note.find(s), std::string::npos) << "missing: " << s << "\nin: " << r.note;
    // Without this, a row with no fragments would pass whatever the note said.
    if (c.says.empty()) {
        EXPECT_TRUE(r.note.empty()) << r.note;
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, TapReadings, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

TEST(TapHeading, NamesThePlaceRecordedUnlessItStandsForTheDevice)
{
    struct Case {
        TapReading tap;
        std::string heading;
    };
    // Each element names its type so that the braces deduce to an initializer list of Case. The
    // two flags are atDevice, then changedAfter: with the first set the heading stays bare,
    // otherwise the place is added, and the second appends that the samples changed after it.
    for (const Case& c : {
             Case{{"the device", {}, true, false}, "Exact"},
             Case{{"Monitor of Stand-in", {}, false, true}, "Exact at Monitor of Stand-in; changed after it"},
             Case{{"Line In", {}, false, false}, "Exact at Line In"},
         }) {
        EXPECT_EQ(headingAt("Exact", c.tap), c.heading);
    }
}

} // namespace
} // namespace sonivex::pathcheck
