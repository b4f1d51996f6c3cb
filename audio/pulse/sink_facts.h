// What the server has said about where a stream plays, as an OutputPath:
// the server's name, the sink's description, rate, format and volume, where
// libpulse shows the sink passes its samples on, and the route past the
// sink as PipeWire's own graph shows it. Reads only the state the
// connection keeps and a snapshot of the graph; never asks the server.
#pragma once

#include "audio/output_path.h"
#include "audio/pulse/server_state.h"
#include "route/graph.h"

#include <pulse/pulseaudio.h>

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

// SPA's name for a libpulse sample format ("S16LE", "F32LE"), as PipeWire's
// graph names formats; empty for one it has no name for.
std::string spaFormatName(pa_sample_format_t format);

// Where the stream to the sink `sinkName` goes, as the graph shows it:
// from the stream's own node while it plays (on pipewire-pulse, its sink
// input's index is the node's object.serial), else from the sink, as a
// stream named `streamName` of `origin`'s format would go. A graph that
// shows neither gives a route of one line saying so, which claims nothing.
OutputPath::Route routeFacts(const route::Graph& graph, std::optional<std::uint32_t> sinkInput,
                             const std::string& sinkName, const route::AudioFormat& origin,
                             const std::string& streamName);

} // namespace sonivex::audio
