// How much of what the recording adds to the written signal follows that
// signal: the residual fitted, by least squares, with the written samples
// around each sample (a filter, a fraction of a frame's delay) and with the
// powers of the written sample itself (a curve bent into it: clipping,
// distortion). Sound mixed in that has nothing to do with the signal is
// left nearly whole by the fit. Inside the path check only.
//
// Pure computation; any thread.
#pragma once

#include <cstddef>
#include <span>

namespace sonivex::pathcheck::detail {

// Written samples on either side of each sample in the fit.
inline constexpr std::size_t FOLLOWING_LAGS_EACH_SIDE = 8;
// Powers of the written sample in the fit, from 2 up to this.
inline constexpr int FOLLOWING_HIGHEST_POWER = 5;

struct Following {
    double residualEnergy = 0.0;
    double explainedEnergy = 0.0;
};

// residual[i] is heard where written[writtenAt[i]] was due (full scale,
// times the gain the residual was taken against); frames outside `written`
// count as silent.
Following followingWritten(std::span<const double> residual, std::span<const double> written,
                           std::span<const std::size_t> writtenAt, double gain);

} // namespace sonivex::pathcheck::detail
