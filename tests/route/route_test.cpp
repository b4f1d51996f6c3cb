// Routes through hand-made snapshots of the paths users have: what each hop
// is, what it does to the samples, how the route reads in one line, and
// whether a recording of the device's own monitor is the last word on the
// samples.
#include "route/route.h"
#include "route/tap.h"
#include "route/words.h"

#include "case_names.h"
#include "snapshots.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace sonivex::route::test {
namespace {

using testing::caseName;
using Kinds = std::vector<EffectKind>;

// What a builder hands to a test: its own copy of the snapshot's graph, which outlives the local
// Snapshot, and the id of the node the walk starts from. Snapshot numbers its objects from 30 up,
// so a stream left at 0 names no node in it.
struct Built {
    Graph graph;
    ObjectId stream = 0;
};

// Keeps one list per hop, even an empty one, so that a position in the result is a position in the
// route. Gains, rates and codecs are dropped here; the sentence tests check those. Comparing the
// lists also pins the order of the effects within a hop.
std::vector<Kinds> effectKinds(const Route& route)
{
    std::vector<Kinds> out;
    for (const Hop& hop : route.hops) {
        Kinds kinds;
        for (const Effect& e : hop.effects)
            kinds.push_back(e.kind);
        out.push_back(kinds);
    }
    return out;
}

// The program's stream as the test server plays it: S16LE at 44.1 kHz.
ObjectId sonivex(Snapshot& s, std::optional<std::uint32_t> graphRate = RATE_44K)
{
    // The format stays at 44.1 kHz whatever graphRate says, so a graph at 48 kHz makes the
    // stream's own hop resample, as effectsChain expects. Passing nullopt stands for a rate the
    // graph does not show.
    return s.add(sonivexStream(), Snapshot::OutputsOnly, pcm("S16LE", RATE_44K), volumeAt(1), graphRate);
}

Built nullSinkStraightToAlsa()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    const ObjectId sink = s.add(nullSink("Null sink"), Snapshot::SinkPorts, pcm("F32P", RATE_44K));
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1));
    s.link(stream, sink);
    // A node made with SinkPorts has monitor ports as its sole outputs. Without the true, link
    // would find no matching output port and silently leave the two nodes unconnected.
    s.link(sink, alsa, true);
    return {s.graph, stream};
}

Built virtualSinkAndLoopbackAtHalfIntoAlsa()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    const ObjectId sink = s.add(nullSink("Virtual Sink", true), Snapshot::SinkPorts, pcm("F32P", RATE_44K));
    // No link joins capture to playback: what they share is the link group and the description,
    // and the walk has to cross from one to the other there. The five nodes are expected to read
    // as four hops, the pair showing once.
    const ObjectId capture = s.add({{"media.class", "Stream/Input/Audio"},
                                    {"node.link-group", "loopback-1-12"},
                                    {"node.description", "loopback-1-12"}},
                                   Snapshot::InputsOnly, pcm("F32P", RATE_44K), volumeAt(1));
    // pactl's 50 % on the loop's playback: 0.5 cubed.
    const ObjectId playback = s.add({{"media.class", "Stream/Output/Audio"},
                                     {"node.link-group", "loopback-1-12"},
                                     {"node.description", "loopback-1-12"}},
                                    Snapshot::OutputsOnly, pcm("F32P", RATE_44K), volumeAt(0.125F));
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1));
    s.link(stream, sink);
    s.link(sink, capture, true);
    s.link(playback, alsa);
    return {s.graph, stream};
}

Built filterChainIntoAlsaAt48k()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    // Paired through the link group like the loopback, but the receiving half is itself an
    // Audio/Sink. Both halves have volume 1 and the hop is still expected to be Processed, so
    // unity volumes must not make a filter count as leaving the samples alone.
    const ObjectId in = s.add({{"media.class", "Audio/Sink"},
                               {"node.link-group", "filter-chain-1-6"},
                               {"node.description", "Gain Filter"}},
                              Snapshot::SinkPorts, pcm("F32P", RATE_44K), volumeAt(1));
    const ObjectId out = s.add({{"media.class", "Stream/Output/Audio"},
                                {"node.link-group", "filter-chain-1-6"},
                                {"node.description", "Gain Filter"}},
                               Snapshot::OutputsOnly, pcm("F32P", RATE_44K), volumeAt(1));
    // The graph runs at 44.1 kHz and the card at 48 kHz, so the conversion belongs to the card's
    // hop and comes after its monitor. That makes the expected verdict after the tap false; a
    // widening to S32LE alone leaves it true, as effectsChain shows.
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S32LE", RATE_48K), volumeAt(1));
    s.link(stream, in);
    s.link(out, alsa);
    return {s.graph, stream};
}

// An effects program's chain: its virtual sink's monitor linked straight to
// its filters, the last linked to the card, the graph at the card's rate.
Built effectsChain()
{
    Snapshot s;
    const ObjectId stream = sonivex(s, RATE_48K);
    const ObjectId sink =
        s.add(nullSink("Effects Sink", true), Snapshot::SinkPorts, pcm("F32P", RATE_48K), volumeAt(1), RATE_48K);
    s.link(stream, sink);
    ObjectId previous = sink;
    // Holds for the first link alone: the sink's outputs are monitor ports, while a filter made
    // with InputsAndOutputs has plain ones. Were it to stay true, the links after Equalizer would
    // not be made.
    bool viaMonitor = true;
    for (const char* name : {"Equalizer", "Compressor", "Limiter"}) {
        // The filters carry neither a Format nor Props, as the two nullopts say, and are still
        // expected to be Processed rather than CannotJudge. The graph rate has to be given for
        // each node, since add falls back to 44.1 kHz.
        const ObjectId filter =
            s.add({{"media.category", "Filter"}, {"media.type", "Audio"}, {"node.description", name}},
                  Snapshot::InputsAndOutputs, std::nullopt, std::nullopt, RATE_48K);
        s.link(previous, filter, viaMonitor);
        previous = filter;
        viaMonitor = false;
    }
    const ObjectId card = s.add(alsaSink("Built-in Audio"), Snapshot::SinkPorts, pcm("S32LE", RATE_48K),
                                volumeAt(1), RATE_48K);
    s.link(previous, card);
    return {s.graph, stream};
}

Built bluetoothHeadset()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    // The codec and profile properties are the source of the "SBC (A2DP)" expected at the end of
    // the line. Going from S16LE to F32P is a widening that keeps the samples; the lossy codec
    // behind the monitor is what turns the verdict after the tap to false.
    const ObjectId headset = s.add({{"media.class", "Audio/Sink"},
                                    {"device.api", "bluez5"},
                                    {"device.bus", "bluetooth"},
                                    {"api.bluez5.codec", "sbc"},
                                    {"api.bluez5.profile", "a2dp-sink"},
                                    {"node.description", "Headset"}},
                                   Snapshot::SinkPorts, pcm("F32P", RATE_44K), volumeAt(1));
    s.link(stream, headset);
    return {s.graph, stream};
}

Built networkSink()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    // Marked by node.network, with no device.api. The route ends here and a tap is still expected,
    // but as the samples then leave the machine, its verdict is that they may not stay unchanged.
    const ObjectId net = s.add({{"media.class", "Audio/Sink"}, {"node.network", "true"}, {"node.description", "Net"}},
                               Snapshot::SinkPorts, pcm("F32P", RATE_44K), volumeAt(1));
    s.link(stream, net);
    return {s.graph, stream};
}

// The test servers' null sink, which only this program's own recording
// of its monitor reads.
Built deadEnd()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    const ObjectId sink = s.add(nullSink("Null sink"), Snapshot::SinkPorts, pcm("F32P", RATE_44K));
    // Has the same application.name as the stream. Although it reads the sink's monitor, it must
    // not become a hop: the route is expected to stop at the sink as LeadsNowhere, with no tap.
    const ObjectId recording = s.add({{"media.class", "Stream/Input/Audio"}, {"application.name", "Sonivex"}},
                                     Snapshot::InputsOnly, pcm("F32LE", RATE_44K));
    s.link(stream, sink);
    s.link(sink, recording, true);
    return {s.graph, stream};
}

Built alsaSinkAtHalf()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    // The volume acts after the sink's monitor, so the hop is Scaled and the verdict after the tap
    // is false, yet changesBeforeTap lists nothing. The node has no device.id, unlike the one in
    // the Card tests, and its volume is expected to be put down to the samples without doubt.
    const ObjectId alsa =
        s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(0.125F));
    s.link(stream, alsa);
    return {s.graph, stream};
}

Built sinkShared()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    // A second stream into the same sink makes the device's hop Mixed. The mixing comes before the
    // monitor, so it is listed among the changes before the tap while the verdict after the tap
    // stays true.
    const ObjectId other = s.add({{"media.class", "Stream/Output/Audio"}, {"application.name", "Player"}},
                                 Snapshot::OutputsOnly, pcm("F32LE", RATE_44K));
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1));
    s.link(stream, alsa);
    s.link(other, alsa);
    return {s.graph, stream};
}

Built graphRateUnseen()
{
    Snapshot s;
    // Neither node shows a graph rate. The doubt is expected once, at the device, and not at the
    // stream; it counts as a possible change after the monitor, so the verdict is false although
    // both formats say 44.1 kHz.
    const ObjectId stream = sonivex(s, std::nullopt);
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1),
                                std::nullopt);
    s.link(stream, alsa);
    return {s.graph, stream};
}

Built unknownNodeOnTheWay()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    // With just a node.name there is nothing to tell what this node does, and the line falls back
    // to that name for want of a description. The walk still goes on through its outputs, and the
    // doubt lies before the device's monitor, so the verdict after the tap stays true.
    const ObjectId odd = s.add({{"node.name", "odd"}}, Snapshot::InputsAndOutputs);
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1));
    s.link(stream, odd);
    s.link(odd, alsa);
    return {s.graph, stream};
}

Built sinksInALoop()
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    const ObjectId a = s.add(nullSink("A", true), Snapshot::SinkPorts, pcm("F32P", RATE_44K));
    const ObjectId b = s.add(nullSink("B", true), Snapshot::SinkPorts, pcm("F32P", RATE_44K));
    s.link(stream, a);
    s.link(a, b, true);
    // Closes the circle, so a walk that did not remember where it had been would not end. It also
    // gives A a second source beside the stream, which is why A is Mixed and B is not. The line
    // stops at B rather than naming A again.
    s.link(b, a, true);
    return {s.graph, stream};
}

// One path and what is expected of it. The builder is stored, not its result, so each graph is
// made inside the test that uses it. The outer list in effects has one entry per hop, counted from
// the stream.
struct RouteCase {
    std::string name;
    std::function<Built()> build;
    std::string line;
    RouteEnd end;
    std::vector<Kinds> effects;
    // Nothing where the route reaches no device.
    std::optional<bool> unchangedAfterTap;
};

class Through : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Through, ReadsHopByHopToWhereTheSoundEnds)
{
    const RouteCase& c = GetParam();
    const Built built = c.build();
    const std::vector<Route> routes = routesFrom(built.graph, built.stream);
    // Has to stop the test on failure, since front() on an empty list is undefined. The builders
    // used here make unbranched paths, so one route is expected.
    ASSERT_EQ(routes.size(), 1U);
    const Route& route = routes.front();
    EXPECT_EQ(routeLine(route), c.line);
    EXPECT_EQ(route.end, c.end);
    EXPECT_EQ(effectKinds(route), c.effects);
    const std::optional<TapPlan> tap = lastTap(route);
    // Also guards the dereference of c.unchangedAfterTap below: once both agree on having a value,
    // a tap means there is an expected verdict to read.
    ASSERT_EQ(tap.has_value(), c.unchangedAfterTap.has_value());
    if (tap) {
        // The tap is expected at the node of the last hop, the device itself, and not at a virtual
        // sink passed earlier.
        EXPECT_EQ(tap->node, route.hops.back().node);
        EXPECT_EQ(tap->samplesUnchangedAfterTap, *c.unchangedAfterTap);
    }
}

using E = EffectKind;

// The expected line and the effects count differently where filters follow each other: the effects
// chain reads "3 filters" in the line but has six entries in effects, one each for the stream, the
// sink, the three filters and the card. A loopback or filter chain made of two nodes has a single
// entry.
INSTANTIATE_TEST_SUITE_P(
    Route, Through,
    ::testing::Values(
        RouteCase{"a null sink straight to ALSA", nullSinkStraightToAlsa,
                  "Sonivex \u2192 Null sink \u2192 Stand-in, ALSA, 44,100 Hz, S16LE", RouteEnd::AlsaDevice,
                  {{}, {}, {}}, true},
        RouteCase{"a virtual sink and a loopback at 50 % into ALSA", virtualSinkAndLoopbackAtHalfIntoAlsa,
                  "Sonivex \u2192 Virtual Sink \u2192 loopback-1-12 \u2192 Stand-in, ALSA, 44,100 Hz, S16LE",
                  RouteEnd::AlsaDevice, {{}, {}, {E::Scaled}, {}}, true},
        RouteCase{"a filter chain into ALSA at 48 kHz", filterChainIntoAlsaAt48k,
                  "Sonivex \u2192 Gain Filter \u2192 Stand-in, ALSA, 48,000 Hz, S32LE", RouteEnd::AlsaDevice,
                  {{}, {E::Processed}, {E::Resampled, E::Widened}}, false},
        RouteCase{"an effects chain linked straight from a virtual sink's monitor", effectsChain,
                  "Sonivex \u2192 Effects Sink \u2192 3 filters \u2192 Built-in Audio, ALSA, 48,000 Hz, S32LE",
                  RouteEnd::AlsaDevice,
                  {{E::Resampled}, {}, {E::Processed}, {E::Processed}, {E::Processed}, {E::Widened}}, true},
        RouteCase{"a Bluetooth headset", bluetoothHeadset, "Sonivex \u2192 Headset, Bluetooth, SBC (A2DP)",
                  RouteEnd::BluetoothDevice, {{}, {E::Widened, E::Coded}}, false},
        RouteCase{"a network sink", networkSink, "Sonivex \u2192 Net, network sink", RouteEnd::NetworkSink,
                  {{}, {E::Widened, E::LeavesMachine}}, false},
        RouteCase{"a null sink only this program records", deadEnd, "Sonivex \u2192 Null sink (leads nowhere)",
                  RouteEnd::LeadsNowhere, {{}, {}}, std::nullopt},
        RouteCase{"an ALSA sink at 50 %", alsaSinkAtHalf, "Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE",
                  RouteEnd::AlsaDevice, {{}, {E::Scaled}}, false},
        RouteCase{"a sink another program plays to as well", sinkShared,
                  "Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE", RouteEnd::AlsaDevice, {{}, {E::Mixed}}, true},
        RouteCase{"a graph whose rate is not shown", graphRateUnseen,
                  "Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE", RouteEnd::AlsaDevice, {{}, {E::RateUnseen}},
                  false},
        RouteCase{"a node this program cannot judge", unknownNodeOnTheWay,
                  "Sonivex \u2192 odd \u2192 Stand-in, ALSA, 44,100 Hz, S16LE", RouteEnd::AlsaDevice,
                  {{}, {E::CannotJudge}, {}}, true},
        RouteCase{"two sinks whose monitors feed each other", sinksInALoop, "Sonivex \u2192 A \u2192 B (loops back)",
                  RouteEnd::Loop, {{}, {E::Mixed}, {}}, std::nullopt}),
    [](const auto& info) { return caseName(info.param.name); });

TEST(Route, OfAStreamTheGraphDoesNotHoldIsNoneAndSaysSo)
{
    const Built built = nullSinkStraightToAlsa();
    // Far above the ids this small snapshot hands out: they start at 30 and go up by one for each
    // node, port and link.
    EXPECT_TRUE(routesFrom(built.graph, 9999).empty());
    EXPECT_EQ(routesLine({}), "The sound graph does not show this program's stream.");
}

TEST(Route, BranchesWhereAMonitorFeedsTwoDevices)
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    const ObjectId sink = s.add(nullSink("Effects Sink", true), Snapshot::SinkPorts, pcm("F32P", RATE_44K));
    const ObjectId speakers =
        s.add(alsaSink("Speakers"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1));
    const ObjectId headphones =
        s.add(alsaSink("Headphones"), Snapshot::SinkPorts, pcm("S24LE", RATE_44K), volumeAt(1));
    s.link(stream, sink);
    s.link(sink, speakers, true);
    s.link(sink, headphones, true);
    // Each branch becomes a whole route that repeats the shared beginning, and routesLine joins
    // them with a semicolon. The expected text also fixes their order, Speakers before Headphones,
    // which is the order they were added and linked in.
    EXPECT_EQ(routesLine(routesFrom(s.graph, stream)),
              "Sonivex \u2192 Effects Sink \u2192 Speakers, ALSA, 44,100 Hz, S16LE; "
              "Sonivex \u2192 Effects Sink \u2192 Headphones, ALSA, 44,100 Hz, S24LE");
}

TEST(RouteWords, SayWhatEachHopDoesAndWhatTheGraphCannotShow)
{
    const Built built = virtualSinkAndLoopbackAtHalfIntoAlsa();
    // Copies the route out, because the list that routesFrom returns is gone at the end of this
    // statement; a reference to its front would dangle.
    const Route route = routesFrom(built.graph, built.stream).front();
    // The gain of 0.125 gives 20 · log10(0.125) = −18.06, written as −18.1 dB with a true minus
    // sign (U+2212), not a hyphen. The stream's sentence has no clause on changes, while later
    // hops without effects say that the graph shows none.
    EXPECT_EQ(hopSentences(route),
              (std::vector<std::string>{
                  "Sonivex is a stream at 44,100 Hz, S16LE, 2 channels.",
                  "Virtual Sink is a virtual sink; the graph shows no change to the samples here.",
                  "loopback-1-12 is a loopback; the samples are scaled by \u221218.1 dB.",
                  "Stand-in is an ALSA device at 44,100 Hz, S16LE, 2 channels; the graph shows no change to the "
                  "samples here.",
              }));
    EXPECT_EQ(afterTapSentence(*lastTap(route)),
              "After the monitor of Stand-in, every step the graph shows keeps the samples as they are.");
}

TEST(RouteWords, NameTheCodecAndEveryStepAfterTheTapThatChangesTheSamples)
{
    const Built bluetooth = bluetoothHeadset();
    const Route headset = routesFrom(bluetooth.graph, bluetooth.stream).front();
    EXPECT_EQ(hopSentences(headset).back(),
              "Headset is a Bluetooth device at 44,100 Hz, F32P, 2 channels; the samples are widened from S16LE "
              "to F32P, which keeps every sample; coded by SBC over A2DP, a lossy codec: no sample reaches the "
              "device unchanged.");
    const Built chain = filterChainIntoAlsaAt48k();
    // The hop has two effects, Resampled and Widened, but the sentence names the resampling alone,
    // as the widening keeps the samples.
    EXPECT_EQ(afterTapSentence(*lastTap(routesFrom(chain.graph, chain.stream).front())),
              "After the monitor of Stand-in, the samples are resampled from 44,100 Hz to 48,000 Hz.");
    const Built half = alsaSinkAtHalf();
    EXPECT_EQ(afterTapSentence(*lastTap(routesFrom(half.graph, half.stream).front())),
              "After the monitor of Stand-in, the samples are scaled by \u221218.1 dB.");
}

TEST(Tap, LeavesOutAVolumeTheMonitorCarries)
{
    Snapshot s;
    const ObjectId stream = sonivex(s);
    NodeProps carried = volumeAt(0.5F);
    // The soft volume equals the channel volume, and the next line says that the monitor carries
    // it. A recording of the monitor then already has the scaling in it, so the hop is still
    // Scaled but nothing is left to act after the tap. In alsaSinkAtHalf the volume does come
    // after.
    carried.softVolumes = {0.5F, 0.5F};
    carried.monitorChannelVolumes = true;
    const ObjectId sink = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), carried);
    s.link(stream, sink);
    const Route route = routesFrom(s.graph, stream).front();
    EXPECT_EQ(effectKinds(route).back(), (Kinds{E::Scaled}));
    const TapPlan tap = *lastTap(route);
    EXPECT_TRUE(tap.samplesUnchangedAfterTap);
    for (const Step& step : tap.afterTap)
        EXPECT_NE(step.kind, StepKind::Volume);
}

// The channel volumes are the card's whole volume and the soft volumes the share applied to the
// samples; what remains is the mixer's. With 0.25 and 0.5 the mixer has 0.25 / 0.5 = 0.5. A soft
// volume of 1 below full volume leaves open who does the scaling.
struct CardCase {
    std::string name;
    std::vector<float> channelVolumes;
    std::vector<float> softVolumes;
    bool unchanged;
    std::string afterTap;
};

class Card : public ::testing::TestWithParam<CardCase> {};

// A sound card's node, made by its device, whose mixer may take a share of
// its volume in hardware.
TEST_P(Card, IsCalledUnchangedAfterItsMonitorOnlyAtAKnownFullVolume)
{
    const CardCase& c = GetParam();
    Snapshot s;
    const ObjectId stream = sonivex(s);
    NodeProps props = volumeAt(1);
    props.channelVolumes = c.channelVolumes;
    props.softVolumes = c.softVolumes;
    // Puts the volume after the monitor, so that it has to show up in the verdict and the sentence
    // checked below.
    props.monitorChannelVolumes = false;
    const ObjectId card = s.add({{"media.class", "Audio/Sink"},
                                 {"device.api", "alsa"},
                                 {"device.id", "40"},
                                 {"node.description", "Card"}},
                                Snapshot::SinkPorts, pcm("S16LE", RATE_44K), props);
    s.link(stream, card);
    const TapPlan tap = *lastTap(routesFrom(s.graph, stream).front());
    EXPECT_EQ(tap.samplesUnchangedAfterTap, c.unchanged);
    EXPECT_EQ(afterTapSentence(tap), c.afterTap);
}

// In decibels, 0.25 is −12.04, written −12.0, and 0.5 is −6.02, written −6.0. The shared case
// splits the −12.0 dB into two halves of −6.0 dB, one on the samples and one in the device; its
// verdict is false because of the half on the samples.
INSTANTIATE_TEST_SUITE_P(
    Tap, Card,
    ::testing::Values(
        CardCase{"at full volume", {1, 1}, {1, 1}, true,
                 "After the monitor of Card, every step the graph shows keeps the samples as they are."},
        CardCase{"at a volume all in software or all in hardware", {0.25F, 0.25F}, {1, 1}, false,
                 "After the monitor of Card, its volume of \u221212.0 dB acts on the samples or in the device's "
                 "hardware: the graph does not show which."},
        CardCase{"at a volume shared with its mixer", {0.25F, 0.25F}, {0.5F, 0.5F}, false,
                 "After the monitor of Card, the samples are scaled by \u22126.0 dB; its hardware volume of "
                 "\u22126.0 dB acts in the device, after the samples."}),
    [](const auto& info) { return caseName(info.param.name); });

} // namespace
} // namespace sonivex::route::test

namespace sonivex::route::test {
namespace {

struct ChangeCase {
    std::string name;
    std::function<Built()> build;
    // Hop, effect and verdict of each change before the tap.
    std::vector<std::tuple<std::string, EffectKind, StepVerdict>> changes;
};

class BeforeTheTap : public ::testing::TestWithParam<ChangeCase> {};

// What a recording of the device's own monitor cannot tell apart from the
// signal: everything before it that is not known to keep the samples.
TEST_P(BeforeTheTap, ListsWhatTheHopsDoBeforeTheLastTap)
{
    const Built built = GetParam().build();
    // Collects hop, effect and verdict in route order and compares the whole list, so an extra
    // change fails the test just as a missing one does.
    std::vector<std::tuple<std::string, EffectKind, StepVerdict>> found;
    for (const Change& c : changesBeforeTap(routesFrom(built.graph, built.stream).front()))
        found.emplace_back(c.hop, c.effect.kind, c.verdict);
    EXPECT_EQ(found, GetParam().changes);
}

// The empty lists have different grounds: a volume or an unseen rate acts after the device's
// monitor, a widening keeps the samples, and deadEnd has no tap and no effects. In the effects
// chain the stream's resampling is listed, but the card's widening is not.
INSTANTIATE_TEST_SUITE_P(
    Tap, BeforeTheTap,
    ::testing::Values(
        ChangeCase{"a loopback at 50 %", virtualSinkAndLoopbackAtHalfIntoAlsa,
                   {{"loopback-1-12", EffectKind::Scaled, StepVerdict::Changes}}},
        ChangeCase{"an effects chain at the card's rate", effectsChain,
                   {{"Sonivex", EffectKind::Resampled, StepVerdict::Changes},
                    {"Equalizer", EffectKind::Processed, StepVerdict::Changes},
                    {"Compressor", EffectKind::Processed, StepVerdict::Changes},
                    {"Limiter", EffectKind::Processed, StepVerdict::Changes}}},
        ChangeCase{"another program mixed in at the device", sinkShared,
                   {{"Stand-in", EffectKind::Mixed, StepVerdict::Changes}}},
        ChangeCase{"a node this program cannot judge", unknownNodeOnTheWay,
                   {{"odd", EffectKind::CannotJudge, StepVerdict::Unknown}}},
        ChangeCase{"the device's own volume, after its monitor", alsaSinkAtHalf, {}},
        ChangeCase{"the device's unseen rate, after its monitor", graphRateUnseen, {}},
        ChangeCase{"a widening at the device", bluetoothHeadset, {}},
        ChangeCase{"a sink where the sound ends", deadEnd, {}}),
    [](const auto& info) { return caseName(info.param.name); });

TEST(RouteWords, NameTheHopOfAChangeBeforeTheTap)
{
    const Built built = virtualSinkAndLoopbackAtHalfIntoAlsa();
    const std::vector<Change> changes = changesBeforeTap(routesFrom(built.graph, built.stream).front());
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changeSentence(changes.front()), "At loopback-1-12, the samples are scaled by \u221218.1 dB.");
    // The empty braces leave the effect at its defaults, which together with the Unknown verdict
    // must read as a node that cannot be judged.
    Change odd{"odd", {}, StepVerdict::Unknown};
    EXPECT_EQ(changeSentence(odd), "At odd, this program cannot judge what this node does to the samples.");
}

// Before the stream plays: the route from its sink, with what another
// program plays there mixed in, and the graph's rate not known yet.
TEST(Route, FromTheSinkBeforeTheStreamPlaysIsTheWalkFromAStreamToCome)
{
    Snapshot s;
    // The empty NodeProps repeats add's default; it is spelled out here to reach the graph rate,
    // the last parameter.
    const ObjectId sink = s.add(nullSink("Virtual Sink", true), Snapshot::SinkPorts, pcm("F32P", RATE_44K),
                                NodeProps{}, std::nullopt);
    const ObjectId other = s.add({{"media.class", "Stream/Output/Audio"}, {"application.name", "Player"}},
                                 Snapshot::OutputsOnly, pcm("F32LE", RATE_44K), NodeProps{}, std::nullopt);
    const ObjectId alsa = s.add(alsaSink("Stand-in"), Snapshot::SinkPorts, pcm("S16LE", RATE_44K), volumeAt(1),
                                std::nullopt);
    s.link(other, sink);
    s.link(sink, alsa, true);
    // The stream has no node yet, so its format and name are passed in and become the first hop,
    // ahead of the sink.
    const std::vector<Route> routes = routesFromSink(s.graph, sink, pcm("S16LE", RATE_44K), "Sonivex");
    ASSERT_EQ(routes.size(), 1U);
    const Route& route = routes.front();
    EXPECT_EQ(routeLine(route), "Sonivex \u2192 Virtual Sink \u2192 Stand-in, ALSA, 44,100 Hz, S16LE");
    EXPECT_EQ(route.hops.front().format, pcm("S16LE", RATE_44K));
    // The other program's link is the sole one into the sink, yet Mixed is expected, since the
    // stream to come will share the sink with it. The missing rate is noted once, at the device.
    EXPECT_EQ(effectKinds(route), (std::vector<Kinds>{{}, {EffectKind::Mixed}, {EffectKind::RateUnseen}}));
    EXPECT_FALSE(lastTap(route)->samplesUnchangedAfterTap) << "the graph's rate is not known before it plays";
    EXPECT_TRUE(routesFromSink(s.graph, 9999, pcm("S16LE", RATE_44K), "Sonivex").empty());
}

} // namespace
} // namespace sonivex::route::test
