// The figures of the 441 Hz square, channel by channel, from the one-second
// blocks' spectra: the response (recorded against written, in dB and
// degrees) at its 25 odd harmonics, 441 Hz to 21,609 Hz; and the shape of
// the averaged period, which the bins at multiples of 441 Hz give exactly,
// drawn band-limited 64 times finer than the frames:
// - tilt, per half period: the top's fall from the half's first sample to
//   the next half's first, as a share of its size at the first, from an
//   exponential fitted to the half's middle 60 % (a first-order high-pass
//   at fc gives 1 - exp(-2 pi fc T) over a half T long);
// - the rising edge's 10-90 % rise time, between the levels the two halves'
//   fits give at the edge, in microseconds;
// - overshoot: the peak after the edge above the upper level, as a share
//   of the step.
// The halves start where the recorded period rises through its mean. The
// written square's own rise time and overshoot (a sampled step drawn
// band-limited rings too) are given beside the recorded ones. A tilt
// smaller than the arithmetic resolves is minus infinity
// (measure/arithmetic_floor.h).
//
// Pure computation; any thread.
#pragma once

#include "measure/block_spectra.h"
#include "measure/figure.h"

#include <array>
#include <cstddef>
#include <vector>

namespace sonivex::measure {

inline constexpr std::size_t SQUARE_ODD_HARMONICS = 25;

struct EdgeShape {
    double riseTimeUs = NOT_MEASURED;
    double overshoot = NOT_MEASURED; // a share of the step
    double tiltPositive = NOT_MEASURED;
    double tiltNegative = NOT_MEASURED;
};

struct ChannelSquare {
    std::array<Figure, SQUARE_ODD_HARMONICS> responseDb{};
    std::array<Figure, SQUARE_ODD_HARMONICS> responsePhaseDeg{};
    Figure riseTimeUs;
    Figure overshoot;
    Figure tiltPositive;
    Figure tiltNegative;
    EdgeShape written;
};

struct SquareFigures {
    double fundamentalHz = 0.0;
    std::vector<ChannelSquare> channels;
};

// `delayFrames`: the part of a frame the blocks' recorded spectra were
// moved back by (see blockSpectra).
SquareFigures squareFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t fundamentalHz, double delayFrames);

} // namespace sonivex::measure
