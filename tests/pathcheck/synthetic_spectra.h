// Small spectra made by hand for the chart's tests: a flat floor and tones
// shaped like a Hann window's main lobe on a bin.
#pragma once

#include "pathcheck/spectrum.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace sonivex::pathcheck::test {

// A tone centred on a bin of a Hann-windowed frame reads its level there
// and this much less on the bins either side.
inline constexpr double HANN_NEIGHBOUR_DROP_DB = 6.02;

struct Tone {
    std::size_t bin = 0;
    double dbfs = 0.0;
};

inline Spectrum spectrumOf(double binWidthHz, std::size_t bins, double floorDbfs, const std::vector<Tone>& tones)
{
    Spectrum s;
    s.binWidthHz = binWidthHz;
    s.levelDbfs.assign(bins, floorDbfs);
    for (const Tone& t : tones) {
        s.levelDbfs[t.bin] = t.dbfs;
        for (const std::size_t side : {t.bin - 1, t.bin + 1})
            if (side < bins)
                s.levelDbfs[side] = std::max(s.levelDbfs[side], t.dbfs - HANN_NEIGHBOUR_DROP_DB);
    }
    return s;
}

} // namespace sonivex::pathcheck::test
