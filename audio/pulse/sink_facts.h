// What the server says about where a stream plays: the server's name, the
// sink's description, rate, format and volume, and whether the server
// converts a sink input's samples. Asked through PulseConnection::query.
//
// Thread contract: as PulseConnection's: called with the main-loop lock
// held, from the UI thread; each query waits for its answer, bounded.
#pragma once

#include "audio/output_path.h"
#include "audio/pulse/connection.h"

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

// Fills in the server and the sink of `path`; false if the server did not
// answer or has no such sink.
bool queryServerAndSink(PulseConnection& connection, const SinkRef& sink, OutputPath& path);

// Whether the server converts the sink input's samples on their way (its
// resample method, which PulseAudio names only when it converts); nothing
// if the server did not answer.
std::optional<bool> querySinkInputResamples(PulseConnection& connection, std::uint32_t sinkInput);

} // namespace sonivex::audio
