// Where on the way to the device a recording was taken, and so what the
// check's words may call the place the samples reached, and what they must
// add. A sink's monitor is not the device: on PipeWire it is taken before
// the sink's own volume, resampler and format conversion, and a virtual
// sink's monitor lies before whatever carries its sound on. Only the
// monitor of the device's own sink, with every step after it a known
// identity, stands for the device. On PulseAudio, where no route past the
// sink is known, a sink's monitor is what the sink writes to its device;
// but a filter or combine sink is no device, and its monitor holds the
// samples before it passes them on: there the monitor of the sink at the
// end stands for the device.
//
// Pure function; any thread.
#pragma once

#include "audio/output_path.h"

#include <optional>
#include <string>
#include <string_view>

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
    // What the server showed of the way to the device: the route past the
    // first sink, a PulseAudio sink that passes the samples on or what the
    // sink itself does after its monitor; nothing where it showed nothing.
    std::optional<audio::OutputPath> path{};
};

struct TapReading {
    // "the device", or the source that was recorded.
    std::string where;
    // Sentences to add after the measurement's; empty where none.
    std::string note;
    // Whether the recording stands for what the device got; and, where it
    // does not, whether the server shows the samples changed after it.
    bool atDevice = false;
    bool changedAfter = false;
};

TapReading readTap(const RecordedAt& r);

// The heading over the check's words: the verdict's own (`verdictHeading`),
// and where the recording does not stand for the device, the place it was
// taken, with "changed after it" where the server shows that.
std::string headingAt(std::string_view verdictHeading, const TapReading& tap);

// The source that records the last place before the device, where the
// server shows one: the monitor of the device's own sink on PipeWire's
// route, or of the one sink a PulseAudio filter passes the samples on to.
std::string lastTapOf(const std::optional<audio::OutputPath>& path);

} // namespace sonivex::pathcheck
