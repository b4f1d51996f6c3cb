// Band-limited interpolation of a recording at any position: how a
// recording at another rate, or on a clock that drifts against the written
// frames, is brought onto the written frames' grid before any figure.
// A Kaiser-windowed sinc, flat to within 10^-5 up to 20 kHz and at least
// 100 dB down from 22.05 kHz (both scaled down for a recording slower than
// 44,100 Hz), tabulated at 4,096 phases a sample and interpolated linearly
// between them.
//
// Pure computation; any thread (a Resampler is not changed by use).
#pragma once

#include "measure/planar.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonivex::measure {

class Resampler {
public:
    explicit Resampler(std::uint32_t inputRateHz);

    // Input samples on either side of a position that it reads.
    std::size_t halfWidth() const { return halfWidth_; }

    // Every channel of `y` at positions start + n * step, in its own
    // samples, for n < count; samples beyond its ends read as silence.
    Planar resample(const Planar& y, double start, double step, std::size_t count) const;

private:
    std::size_t halfWidth_ = 0;
    // PHASES + 1 rows of 2 * halfWidth_ taps.
    std::vector<double> table_;
};

} // namespace sonivex::measure
