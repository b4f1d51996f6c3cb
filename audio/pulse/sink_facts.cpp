/*
 * Turns the server's recorded state and a snapshot of the sound graph into the facts an OutputPath
 * carries. describeServerAndSink looks up one sink, copies its figures, and has passedOn and
 * sinkStepOf work out what happens to the samples next. routeFacts works apart from it, getting
 * routes from the graph and folding them into one set of sentences, ends and verdicts. Nothing is
 * kept between calls, so a result is only as fresh as the state and graph passed in.
 */
#include "audio/pulse/sink_facts.h"

#include "audio/pulse/mapping.h"
#include "route/codec.h"
#include "route/route.h"
#include "route/tap.h"
#include "route/words.h"

#include <algorithm>
#include <set>
#include <vector>

namespace sonivex::audio {

namespace {

// PipeWire names a sink's monitor after the sink's node.
constexpr char MONITOR_SUFFIX[] = ".monitor";

// The sink a filter passes its samples on to, followed through filters in
// a row to the last; nothing where the server shows no such sink.
const SinkFacts* endOfFilters(const ServerState& state, const std::string& name)
{
    std::set<std::string> seen;
    const SinkFacts* sink = state.sinkByName(name);
    // A combine ends the walk even if it is also marked as a filter. The insert stands last, so a
    // name is recorded only as the walk leaves that sink. With A passing to B and B back to A, the
    // second visit to A fails the insert and A is returned.
    while (sink != nullptr && sink->filter && sink->combineSlaves.empty() && !sink->masterDevice.empty() &&
           seen.insert(sink->name).second)
        sink = state.sinkByName(sink->masterDevice);
    return sink;
}

// The monitor source of a sink, by name; empty where the server shows none.
std::string monitorOf(const ServerState& state, const SinkFacts& sink)
{
    for (const auto& [index, source] : state.sources) {
        // end() stands both for a source that monitors nothing and for one whose sink is not in
        // the map; either is skipped.
        const auto monitored = source.monitorOf ? state.sinks.find(*source.monitorOf) : state.sinks.end();
        if (monitored != state.sinks.end() && monitored->second.name == sink.name)
            return source.name;
    }
    return {};
}

// Where a filter's or a combine's samples end up: by description, or by the
// name given where the server shows no such sink, with its monitor.
void passTo(const ServerState& state, const std::string& name, OutputPath::PassedOn& on)
{
    const SinkFacts* end = endOfFilters(state, name);
    on.to.push_back(end != nullptr ? end->description : name);
    // A destination without a known monitor adds nothing, so on.monitors can be shorter than on.to
    // and the two cannot be paired by index.
    if (end != nullptr)
        if (std::string monitor = monitorOf(state, *end); !monitor.empty())
            on.monitors.push_back(std::move(monitor));
}

std::optional<OutputPath::PassedOn> passedOn(const ServerState& state, const SinkFacts& sink)
{
    using Through = OutputPath::PassedOn::Through;
    OutputPath::PassedOn on;
    // Tested first, so a sink with slaves is reported as a combine whatever its filter flag or
    // master says.
    if (!sink.combineSlaves.empty()) {
        on.through = Through::Combine;
        for (const std::string& slave : sink.combineSlaves)
            passTo(state, slave, on);
        return on;
    }
    // Either sign makes the sink a filter. One that names no master still gets a result, with no
    // destinations, which callers can tell from the nullopt of a plain sink.
    if (!sink.filter && sink.masterDevice.empty())
        return std::nullopt;
    on.through = Through::Filter;
    if (!sink.masterDevice.empty())
        passTo(state, sink.masterDevice, on);
    return on;
}

// What the sink itself does after its monitor, where libpulse shows it.
std::optional<OutputPath::SinkStep> sinkStepOf(const SinkFacts& sink)
{
    route::Effect e;
    if (sink.bluetooth) {
        e.kind = route::EffectKind::Coded;
        // An unrecognised codec leaves the name and lossy flag at their defaults; the step still
        // counts as coded.
        if (const auto codec = route::bluetoothCodec(sink.bluetoothCodec)) {
            e.name = codec->name;
            e.lossy = codec->lossy;
        }
        // PulseAudio writes its profiles with underscores where PipeWire
        // has hyphens ("a2dp_sink").
        std::string profile = sink.bluetoothProfile;
        std::replace(profile.begin(), profile.end(), '_', '-');
        e.profile = profile.empty() ? std::string() : route::bluetoothProfile(profile);
    } else if (sink.network) {
        e.kind = route::EffectKind::LeavesMachine;
    } else {
        return std::nullopt;
    }
    return OutputPath::SinkStep{"After the monitor of " + sink.description + ", the samples are " +
                                    route::effectWords(e) + ".",
                                e.kind == route::EffectKind::Coded};
}

void addOnce(std::vector<std::string>& to, const std::string& s)
{
    if (std::find(to.begin(), to.end(), s) == to.end())
        to.push_back(s);
}

std::string nodeName(const route::Graph& graph, route::ObjectId id)
{
    const route::Node* node = graph.node(id);
    return node != nullptr ? node->property("node.name") : std::string();
}

} // namespace

bool describeServerAndSink(const ServerState& state, const SinkRef& sink, OutputPath& path)
{
    // Both early returns come before the first write, so path is unchanged when the result is
    // false.
    if (!state.serverKnown)
        return false;
    const SinkFacts* facts = nullptr;
    // An index decides alone: if state.sinks lacks it, the call fails rather than trying
    // sink.name.
    if (sink.index) {
        const auto found = state.sinks.find(*sink.index);
        facts = found == state.sinks.end() ? nullptr : &found->second;
    } else {
        facts = state.sinkByName(sink.name);
    }
    if (facts == nullptr)
        return false;
    path.server = state.serverName;
    path.onPipeWire = isPipeWireServer(state.serverName);
    path.device = facts->description;
    path.standIn = isStandInSink(facts->name);
    path.deviceRateHz = facts->format.rate;
    path.deviceFormat = sampleFormatName(facts->format.format);
    path.deviceVolumePercent = volumePercent(facts->volume);
    path.deviceVolumeFull = volumeIsFull(facts->volume);
    path.deviceMuted = facts->muted;
    path.passedOn = passedOn(state, *facts);
    path.sinkStep = sinkStepOf(*facts);
    return true;
}

std::string spaFormatName(pa_sample_format_t format)
{
    switch (format) {
    case PA_SAMPLE_U8:
        return "U8";
    case PA_SAMPLE_ALAW:
        return "ALAW";
    case PA_SAMPLE_ULAW:
        return "ULAW";
    case PA_SAMPLE_S16LE:
        return "S16LE";
    case PA_SAMPLE_S16BE:
        return "S16BE";
    case PA_SAMPLE_FLOAT32LE:
        return "F32LE";
    case PA_SAMPLE_FLOAT32BE:
        return "F32BE";
    case PA_SAMPLE_S32LE:
        return "S32LE";
    case PA_SAMPLE_S32BE:
        return "S32BE";
    case PA_SAMPLE_S24LE:
        return "S24LE";
    case PA_SAMPLE_S24BE:
        return "S24BE";
    case PA_SAMPLE_S24_32LE:
        return "S24_32LE";
    case PA_SAMPLE_S24_32BE:
        return "S24_32BE";
    default:
        return {};
    }
}

OutputPath::Route routeFacts(const route::Graph& graph, std::optional<std::uint32_t> sinkInput,
                             const std::string& sinkName, const route::AudioFormat& origin,
                             const std::string& streamName)
{
    std::vector<route::Route> routes;
    // A sink input the graph does not show leaves routes empty; the sink is not tried instead.
    if (sinkInput) {
        if (const route::Node* stream = graph.nodeBySerial(*sinkInput))
            routes = route::routesFrom(graph, stream->id);
    } else {
        for (const auto& [id, node] : graph.nodes)
            if (node.property("node.name") == sinkName && node.property("media.class") == "Audio/Sink")
                routes = route::routesFromSink(graph, id, origin, streamName);
    }

    OutputPath::Route facts;
    facts.line = sinkInput || !routes.empty() ? route::routesLine(routes)
                                              : "The sound graph does not show the sink " + sinkName + ".";
    if (routes.empty()) {
        facts.sentences.push_back(facts.line);
        return facts;
    }
    std::vector<std::string> ends;
    bool tapped = false;
    bool changedAfter = false;
    bool unknownAfter = false;
    std::vector<std::string> afterTap;
    // Starts true and is narrowed by each route, so one route with more or fewer than two hops
    // makes it false for good.
    facts.endsAtFirstSink = true;
    for (const route::Route& r : routes) {
        for (const std::string& s : route::hopSentences(r))
            addOnce(facts.sentences, s);
        for (const route::Change& c : route::changesBeforeTap(r)) {
            addOnce(facts.beforeTap, route::changeSentence(c));
            // Every verdict other than Changes counts as unclear, and both flags can end up set
            // when changes or routes differ.
            if (c.verdict == route::StepVerdict::Changes)
                facts.changedBeforeTap = true;
            else
                facts.unclearBeforeTap = true;
        }
        addOnce(ends, r.hops.back().name);
        // The first hop is the stream, the second the sink it plays to.
        facts.endsAtFirstSink = facts.endsAtFirstSink && r.hops.size() == 2;
        const std::optional<route::TapPlan> tap = route::lastTap(r);
        if (!tap) {
            unknownAfter = true;
            continue;
        }
        // The first route that has a tap names the source; later taps add only their sentences and
        // verdicts.
        if (!tapped)
            facts.lastTapSource = nodeName(graph, tap->node) + MONITOR_SUFFIX;
        tapped = true;
        addOnce(afterTap, route::afterTapSentence(*tap));
        if (tap->samplesUnchangedAfterTap)
            continue;
        // Hardware volume is left out, so a tap whose only changing step is that one counts as
        // unknown, not as changed.
        const bool changes = std::any_of(tap->afterTap.begin(), tap->afterTap.end(), [](const route::Step& s) {
            return s.kind != route::StepKind::HardwareVolume && s.verdict == route::StepVerdict::Changes;
        });
        (changes ? changedAfter : unknownAfter) = true;
    }
    facts.end = ends.front();
    // Ends A, B and C are joined as "A, B and C": i = 1 adds ", B", and i = 2, the last, adds "
    // and C".
    for (std::size_t i = 1; i < ends.size(); ++i)
        facts.end += (i + 1 == ends.size() ? " and " : ", ") + ends[i];
    for (const std::string& s : afterTap)
        facts.afterTap += (facts.afterTap.empty() ? "" : " ") + s;
    // One changed route outweighs the rest. True needs a tap on every route and no doubt on any;
    // with one route unchanged and another unknown, neither branch runs and the field keeps its
    // initial value.
    if (changedAfter)
        facts.unchangedAfterTap = false;
    else if (tapped && !unknownAfter)
        facts.unchangedAfterTap = true;
    return facts;
}

} // namespace sonivex::audio
