// The frequency scales the figures are read on: third-octave bands
// 20 Hz to 20 kHz (IEC 61260-1, base ten: centres 1 kHz * 10^(n/10)), the
// audio band of AES17 (20 Hz to 20 kHz), and the A weighting of
// IEC 61672-1.
// Pure functions; any thread.
#pragma once

#include <array>
#include <cstddef>

namespace sonivex::measure {

inline constexpr double AUDIO_BAND_LOW_HZ = 20.0;
inline constexpr double AUDIO_BAND_HIGH_HZ = 20'000.0;

inline constexpr std::size_t THIRD_OCTAVE_BANDS = 31;

struct Band {
    double centreHz = 0.0;  // exact: 1 kHz * 10^(n/10)
    double nominalHz = 0.0; // as the band is named: 20, 25, 31.5 ... 20,000
    double lowHz = 0.0;     // centre * 10^(-1/20)
    double highHz = 0.0;    // centre * 10^(1/20)
};

// The 31 bands from 20 Hz to 20 kHz.
const std::array<Band, THIRD_OCTAVE_BANDS>& thirdOctaves();

// The A weighting's gain at `hz` as an amplitude ratio (1 at 1 kHz).
double aWeighting(double hz);

} // namespace sonivex::measure
