// Decibels, the one way the program turns ratios into them and back: of
// an amplitude (a gain, a sample's size) 20 dB a decade, of a power (an
// energy, a spectrum's bin) 10 dB a decade. Levels of full scale (dBFS) take
// 1.0 as full scale. Pure functions; any thread.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace sonivex::units {

inline constexpr double DB_PER_AMPLITUDE_DECADE = 20.0;
inline constexpr double DB_PER_POWER_DECADE = 10.0;

// Of the ratio's size: a gain that inverts the polarity is as loud as one
// that does not.
inline double amplitudeDb(double ratio)
{
    return DB_PER_AMPLITUDE_DECADE * std::log10(std::abs(ratio));
}

inline double powerDb(double ratio)
{
    return DB_PER_POWER_DECADE * std::log10(ratio);
}

inline double amplitudeRatio(double db)
{
    return std::pow(10.0, db / DB_PER_AMPLITUDE_DECADE);
}

inline double powerRatio(double db)
{
    return std::pow(10.0, db / DB_PER_POWER_DECADE);
}

// The RMS level of `samples` samples whose squares sum to `energy`; minus
// infinity for none, or for digital silence.
inline double rmsDbfs(double energy, std::size_t samples)
{
    if (samples == 0 || energy <= 0.0)
        return -std::numeric_limits<double>::infinity();
    return powerDb(energy / static_cast<double>(samples));
}

} // namespace sonivex::units
