/*
 * Copies what was last seen of the server and one sink into an OutputPath. Both lookups come
 * before the first assignment, so a false return leaves the path as it was.
 */
#include "audio/pulse/sink_facts.h"

#include "audio/pulse/mapping.h"

namespace sonivex::audio {

bool describeServerAndSink(const ServerState& state, const SinkRef& sink, OutputPath& path)
{
    if (!state.serverKnown)
        return false;
    const SinkFacts* facts = nullptr;
    // An index wins over the name. One that is not in the map gives false, with no second try by
    // name.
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
    return true;
}

} // namespace sonivex::audio
