// A figure averaged over the recording's blocks, with its spread.
// Pure; any thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

namespace sonivex::measure {

inline constexpr double NOT_MEASURED = std::numeric_limits<double>::quiet_NaN();

struct Figure {
    // From the blocks' averaged spectrum (or their mean, where a figure is
    // not a spectrum's).
    double value = NOT_MEASURED;
    // The standard deviation of the figure block by block; 0 with one block.
    double spread = 0.0;
};

// The sample standard deviation of `values`: 0 for fewer than two; the
// values that are not finite (a level of silence) are left out.
inline double spreadOf(std::span<const double> values)
{
    double sum = 0.0;
    std::size_t n = 0;
    for (const double v : values)
        if (std::isfinite(v)) {
            sum += v;
            ++n;
        }
    if (n < 2)
        return 0.0;
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (const double v : values)
        if (std::isfinite(v))
            squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(n - 1));
}

} // namespace sonivex::measure
