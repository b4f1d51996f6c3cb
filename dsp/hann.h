// The periodic Hann window of n samples, 0.5 - 0.5 cos(2 pi i / n): the one
// every spectrum and cross-spectrum here is taken under, so that their
// levels and their tones' spread agree.
// Pure function; any thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace sonivex::dsp {

inline std::vector<double> hann(std::size_t n)
{
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    return w;
}

} // namespace sonivex::dsp
