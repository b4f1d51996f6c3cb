// Samples one channel after another, in full scale (1.0), as the
// measurement works on them: the written frames (s / 32768) and a float
// recording, mono or interleaved stereo.
// Pure computation; any thread.
#pragma once

#include "synth/stereo.h"

#include <cstddef>
#include <span>
#include <vector>

namespace sonivex::measure {

using Planar = std::vector<std::vector<double>>;

// The written frames as `channels` channels: a mono recording is set
// beside the left channel.
Planar writtenPlanar(std::span<const synth::Frame> frames, std::size_t channels);

// Interleaved samples, `channels` a frame, one channel after another.
Planar recordingPlanar(std::span<const float> interleaved, std::size_t channels);

// Frames [from, from + count) of every channel.
Planar slice(const Planar& p, std::size_t from, std::size_t count);

inline std::size_t framesOf(const Planar& p)
{
    return p.empty() ? 0 : p[0].size();
}

// The sum of the squares of every sample.
double energyOf(const Planar& p);

// The first frame holding a sample further from zero than `above`, and one
// past the last; an empty range (first == last) for a recording without one.
struct SoundRange {
    std::size_t first = 0;
    std::size_t last = 0;
};
SoundRange soundRange(const Planar& p, double above);

} // namespace sonivex::measure
