// Where on the way to the device a recording was taken, and so what the
// check's words may call the place the samples reached, and what they must
// add. A sink's monitor is not the device: on PipeWire it is taken before
// the sink's own volume, resampler and format conversion, and a virtual
// sink's monitor lies before whatever carries its sound on. Only the
// monitor of the device's own sink, with every step after it a known
// identity, stands for the device. On PulseAudio, where no route past the
// sink is known, its monitor is what the sink writes to its device.
//
// Pure function; any thread.
#pragma once

#include "audio/output_path.h"

#include <optional>
#include <string>

namespace sonivex::pathcheck {

struct RecordedAt {
    // The source, as the server names it and as a mixer shows it.
    std::string source{};
    std::string description{};
    // A sink's monitor, and whether it is that of the sink the stream
    // plays to; otherwise an input the user loops the device's output into.
    bool monitor = false;
    bool monitorOfStreamSink = false;
    bool onPipeWire = false;
    // The route past the first sink, where the server showed it.
    std::optional<audio::OutputPath::Route> route{};
};

struct TapReading {
    // "the device", or the source that was recorded.
    std::string where;
    // Sentences to add after the measurement's; empty where none.
    std::string note;
    // Whether the recording stands for what the device got.
    bool atDevice = false;
};

TapReading readTap(const RecordedAt& r);

} // namespace sonivex::pathcheck
