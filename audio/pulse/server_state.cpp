/*
 * Turns libpulse's answer structs, which last only for the callback, into records that own their
 * text, and finds a sink among those kept. Without a description, the name stands in for it.
 */
#include "audio/pulse/server_state.h"

namespace sonivex::audio {

std::optional<SinkFacts> sinkFactsFrom(const pa_sink_info& info)
{
    if (info.name == nullptr)
        return std::nullopt;
    return SinkFacts{.name = info.name,
                     .description = info.description != nullptr ? info.description : info.name,
                     .format = info.sample_spec,
                     .volume = info.volume,
                     .muted = info.mute != 0};
}

std::optional<SourceFacts> sourceFactsFrom(const pa_source_info& info)
{
    if (info.name == nullptr)
        return std::nullopt;
    SourceFacts facts{.name = info.name,
                      .description = info.description != nullptr ? info.description : info.name,
                      .format = info.sample_spec,
                      .monitorOf = std::nullopt};
    if (info.monitor_of_sink != PA_INVALID_INDEX)
        facts.monitorOf = info.monitor_of_sink;
    return facts;
}

const SinkFacts* ServerState::sinkByName(const std::string& name) const
{
    // The map is keyed by index, so a name needs a walk over the sinks. The result points into the
    // map and lasts only as long as that entry.
    const std::string& wanted = name.empty() ? defaultSink : name;
    for (const auto& [index, sink] : sinks)
        if (sink.name == wanted)
            return &sink;
    return nullptr;
}

} // namespace sonivex::audio
