#include "audio/pulse/server_state.h"

namespace sonivex::audio {

const SinkFacts* ServerState::sinkByName(const std::string& name) const
{
    const std::string& wanted = name.empty() ? defaultSink : name;
    for (const auto& [index, sink] : sinks)
        if (sink.name == wanted)
            return &sink;
    return nullptr;
}

} // namespace sonivex::audio
