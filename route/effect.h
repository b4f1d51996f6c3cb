// One thing a hop does to the samples, as the route and its words carry it.
//
// Plain data; any thread.
#pragma once

#include "route/volumes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sonivex::route {

enum class EffectKind {
    Resampled,      // fromHz to toHz
    RateUnseen,     // the graph's rate is not known: resampling may be hidden
    Scaled,         // by a volume other than the stream's: gains
    VolumeUnclear,  // the channel volumes (gains) act on the samples or in hardware
    HardwareVolume, // gains, in the device, after the samples
    Widened,        // fromFormat to toFormat, every value kept
    Narrowed,       // fromFormat to toFormat, values lost
    FormatUnseen,   // the device's format is not known, or not known to this program
    Remixed,        // fromChannels to toChannels
    Dithered,       // name: the method
    Processed,      // name: the filter's
    Mixed,          // count: other nodes linked into the same node
    Coded,          // name: the codec; profile; lossy (unknown where the codec is)
    LeavesMachine,  // a network sink: what leaves is not checked
    CannotJudge,    // a node of a kind this program cannot judge
};

struct Effect {
    EffectKind kind = EffectKind::CannotJudge;
    std::uint32_t fromHz = 0;
    std::uint32_t toHz = 0;
    Gains gains;
    std::string fromFormat;
    std::string toFormat;
    std::uint32_t fromChannels = 0;
    std::uint32_t toChannels = 0;
    std::string name;
    std::string profile;
    std::optional<bool> lossy;
    std::size_t count = 0;
};

} // namespace sonivex::route
