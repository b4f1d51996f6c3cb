// What the node where a route ends (an ALSA device, a Bluetooth device, a
// network sink) does to the samples it takes in, step by step, and whether
// each step is a known identity. On PipeWire a sink's monitor copies the
// sink's input before its volume (unless monitor.channel-volumes carries the
// same gains), resampler and format conversion
// (spa/plugins/audioconvert), so these steps are also what a recording of
// that monitor cannot see.
//
// Pure function; any thread.
#pragma once

#include "route/effect.h"
#include "route/graph.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sonivex::route {

enum class StepKind { Volume, HardwareVolume, Rate, Format, Channels, Dither, Codec, Network };

enum class StepVerdict {
    Identity, // known to keep every sample
    Changes,  // known to change them
    Unknown,  // the graph does not show enough to tell
};

struct Step {
    StepKind kind = StepKind::Volume;
    StepVerdict verdict = StepVerdict::Unknown;
    // What the words say of it; nothing for a plain identity. A lossless
    // widening is an identity that is still named.
    std::optional<Effect> effect;
    // The device's monitor carries this step too (its volume, where the
    // monitor's gains are the samples').
    bool seenAtMonitor = false;
};

// `origin`: the stream's own format; `arrivingRateHz`: the rate the
// samples reach the node at (the graph's), where known.
std::vector<Step> deviceSteps(const Node& device, const std::optional<AudioFormat>& origin,
                              std::optional<std::uint32_t> arrivingRateHz);

} // namespace sonivex::route
