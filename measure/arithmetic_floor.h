// The least a measurement in double precision can resolve. An FFT of N
// points rounds each bin by at most about the machine epsilon times log2 N
// of what it transforms; every figure here is read off such transforms, so
// a residual or a noise smaller than that against the power it was computed
// beside (the recording's: the stimulus as heard) cannot be told from none.
// An exact recording's residual, or a tone's A-weighted noise in it, lands
// there (about -330 dB), as do its intermodulation products, a square's
// tilt, the quadrature of a phase and the difference of two runs' gains.
//
// Pure; any thread.
#pragma once

#include "measure/figure.h"
#include "units/decibels.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace sonivex::measure {

// The resolution of an FFT of `frames` points as a share of the amplitude
// transformed; in dB of power against the power transformed.
inline double arithmeticFloorShare(std::size_t frames)
{
    return std::numeric_limits<double>::epsilon() * std::log2(static_cast<double>(frames));
}
inline double arithmeticFloorDb(std::size_t frames)
{
    return units::amplitudeDb(arithmeticFloorShare(frames));
}

// What a figure the arithmetic cannot resolve holds: minus infinity, as a
// level of none does, with no spread. JSON writes it as null.
inline constexpr double UNRESOLVED = -std::numeric_limits<double>::infinity();

// A level below `floorDb` is nothing the arithmetic resolves.
inline Figure resolvedAbove(const Figure& level, double floorDb)
{
    return level.value < floorDb ? Figure{UNRESOLVED, 0.0} : level;
}

// The same floor for a figure that is a product against a tone (THD, a
// harmonic, an intermodulation product, a square's tilt, a phase's
// quadrature): the least such ratio resolved, where the product, taken as
// a sinusoid of the ratio times `toneAmplitude`, would lie at the floor
// against the recording's mean square `recordingPower`. `share` is the
// floor of the transforms the figure was read through
// (arithmeticFloorShare of each, summed).
inline double leastResolvedRatio(double share, double toneAmplitude, double recordingPower)
{
    return share * std::sqrt(2.0 * recordingPower) / toneAmplitude;
}
// A ratio of either sign smaller than `least` is nothing the arithmetic
// resolves.
inline Figure resolvedRatio(const Figure& ratio, double least)
{
    return std::abs(ratio.value) < least ? Figure{UNRESOLVED, 0.0} : ratio;
}

} // namespace sonivex::measure
