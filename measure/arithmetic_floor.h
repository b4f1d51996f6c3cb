// The least a measurement in double precision can resolve. An FFT of N
// points rounds each bin by at most about the machine epsilon times log2 N
// of what it transforms; every figure here is read off such transforms, so
// a residual or a noise smaller than that against the power it was computed
// beside (the recording's: the stimulus as heard) cannot be told from none.
// An exact recording's residual, or a tone's A-weighted noise in it, lands
// there (about -330 dB), as does the difference of two runs' gains.
//
// Pure; any thread.
#pragma once

#include "measure/figure.h"
#include "pathcheck/decibels.h"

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
    return pathcheck::amplitudeDb(arithmeticFloorShare(frames));
}

// A level below `floorDb` is nothing the arithmetic resolves: minus
// infinity, as for none at all, with no spread.
inline Figure resolvedAbove(const Figure& level, double floorDb)
{
    return level.value < floorDb ? Figure{-std::numeric_limits<double>::infinity(), 0.0} : level;
}

} // namespace sonivex::measure
