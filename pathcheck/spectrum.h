// Magnitude spectra of the written frames and of a recording, on one scale
// and one frequency grid, for the picture beside the path check and for its
// judgement of a recording that cannot be compared sample for sample.
//
// Welch's method: Hann-windowed frames, half overlapping, their power
// averaged, and the two channels' powers averaged. Levels are in dB of full
// scale (1.0, a written sample over 32768): a full-scale sine centred on a
// bin reads 0 dBFS there. A bin without power reads minus infinity.
//
// Pure computation; any thread.
#pragma once

#include "pathcheck/path_check.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonivex::pathcheck {

struct Spectrum {
    double binWidthHz = 0.0; // bin k is at k * binWidthHz, up to the Nyquist frequency
    std::vector<double> levelDbfs;
    std::size_t framesAveraged = 0;
};

struct SpectrumPair {
    Spectrum written;
    Spectrum recorded;
};

// A bin width near WELCH_BIN_HZ that both 44,100 Hz and `recordingRateHz`
// divide into a whole number of samples, so both spectra share one grid.
double commonBinWidthHz(std::uint32_t recordingRateHz);
inline constexpr double WELCH_BIN_HZ = 44'100.0 / 8'192.0;

SpectrumPair spectraOf(std::span<const Frame> written, std::span<const float> recording,
                       std::uint32_t recordingRateHz);

// Cosine similarity of the two power spectra over the bins both hold,
// leaving out DC: 1 for the same shape at any level, near 0 for unrelated
// ones, 0 when either holds no power.
double spectrumSimilarity(const SpectrumPair& spectra);

} // namespace sonivex::pathcheck
