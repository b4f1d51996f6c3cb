/*
 * Converts frames and interleaved samples into one array of doubles per channel, and offers the
 * slicing, energy and sound-finding steps that work on that layout.
 */
#include "measure/planar.h"

#include "synth/synth.h"

#include <algorithm>
#include <cmath>

namespace sonivex::measure {

namespace {
// Maps -32,768 to exactly -1, and 32,767 to just under 1.
constexpr double INT16_FULL_SCALE = 32768.0;
} // namespace

// channels must be at least 1; with one channel only the left samples are used.
Planar writtenPlanar(std::span<const synth::Frame> frames, std::size_t channels)
{
    Planar p(channels, std::vector<double>(frames.size()));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        p[0][f] = frames[f].left / INT16_FULL_SCALE;
        if (channels > 1)
            p[1][f] = frames[f].right / INT16_FULL_SCALE;
    }
    return p;
}

Planar recordingPlanar(std::span<const float> interleaved, std::size_t channels)
{
    // A trailing incomplete frame is dropped: 7 samples in 2 channels make 3 frames. channels must
    // not be zero.
    const std::size_t frames = interleaved.size() / channels;
    Planar p(channels, std::vector<double>(frames));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t ch = 0; ch < channels; ++ch)
            p[ch][f] = interleaved[f * channels + ch];
    return p;
}

// Copies the samples; from + count must not exceed any channel's length.
Planar slice(const Planar& p, std::size_t from, std::size_t count)
{
    Planar out;
    for (const auto& ch : p)
        out.emplace_back(ch.begin() + static_cast<std::ptrdiff_t>(from),
                         ch.begin() + static_cast<std::ptrdiff_t>(from + count));
    return out;
}

double energyOf(const Planar& p)
{
    double e = 0.0;
    for (const auto& ch : p)
        for (const double v : ch)
            e += v * v;
    return e;
}

// The range is half open and one loud channel is enough. Samples 0, 0, 0.5, 0 give first 2 and
// last 3; silence gives both equal to the frame count.
SoundRange soundRange(const Planar& p, double above)
{
    const std::size_t frames = framesOf(p);
    const auto loud = [&](std::size_t f) {
        return std::any_of(p.begin(), p.end(), [&](const auto& ch) { return std::abs(ch[f]) > above; });
    };
    SoundRange r;
    while (r.first < frames && !loud(r.first))
        ++r.first;
    r.last = frames;
    while (r.last > r.first && !loud(r.last - 1))
        --r.last;
    return r;
}

} // namespace sonivex::measure
