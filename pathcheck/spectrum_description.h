// What the spectra picture shows, in English sentences for a screen reader:
// the axes, the strongest peaks of each spectrum and its typical bin level,
// the peaks heard that the written signal lacks (a resampler's images, a
// distortion's products, another program's tone), and the residual.
//
// Pure computation; no Qt.
#pragma once

#include "pathcheck/spectrum.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::pathcheck {

struct Peak {
    double hz = 0.0;
    double dbfs = 0.0;
};

// A tone's Hann main lobe spans this many bins either side of its centre.
inline constexpr std::size_t MAIN_LOBE_BINS = 2;
// A bin is a peak when it tops its neighbours and stands this far above
// the median of the bins around it (outside its main lobe), within this
// many bins either side: a tone, not a ripple of noise.
inline constexpr double PEAK_MIN_PROMINENCE_DB = 20.0;
inline constexpr std::size_t SURROUNDING_BINS = 16;
// A heard peak is one the written signal lacks when the written spectrum
// has no peak within a main lobe of it and the heard bin stands this far
// above the written one, once the level the two differ by in most bins
// (the path's gain) is allowed for.
inline constexpr double HEARD_ONLY_MIN_EXCESS_DB = 20.0;
// How many peaks the words name, strongest first.
inline constexpr std::size_t PEAKS_NAMED = 3;
inline constexpr std::size_t HEARD_ONLY_PEAKS_NAMED = 4;

std::string describeSpectra(const SpectrumPair& spectra, std::optional<double> residualLevelDbfs);

} // namespace sonivex::pathcheck
