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

const SinkFacts* ServerState::sinkByName(const std::string& name) const
{
    const std::string& wanted = name.empty() ? defaultSink : name;
    for (const auto& [index, sink] : sinks)
        if (sink.name == wanted)
            return &sink;
    return nullptr;
}

} // namespace sonivex::audio
