// What the server has said about where a stream plays, as an OutputPath:
// the server's name, the sink's description, rate, format and volume.
// Reads only the state the connection keeps; never asks the server.
#pragma once

#include "audio/output_path.h"
#include "audio/pulse/server_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sonivex::audio {

// The sink to describe: by the server's index, or by name (empty: the
// server's default sink).
struct SinkRef {
    std::optional<std::uint32_t> index;
    std::string name;
};

// Fills in the server and the sink of `path`; false if either is not known.
bool describeServerAndSink(const ServerState& state, const SinkRef& sink, OutputPath& path);

} // namespace sonivex::audio
