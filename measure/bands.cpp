/*
 * Builds the table of third-octave bands once, on first use, and computes the A weighting's gain
 * from its four poles. The two share no state: thirdOctaves hands out the constant table that
 * makeBands fills, and aWeighting works from its argument alone.
 */
#include "measure/bands.h"

#include "units/decibels.h"

#include <cmath>

namespace sonivex::measure {

namespace {

constexpr double REFERENCE_HZ = 1'000.0;
// The exact centre is 1,000 * 10^(-17/10) = 19.95 Hz; the 31st band has index 13, at 19,953 Hz.
constexpr int LOWEST_BAND_INDEX = -17; // 20 Hz
constexpr double BANDS_PER_DECADE = 10.0;
constexpr double HALF_BAND_DECADES = 1.0 / 20.0;
constexpr std::array<double, THIRD_OCTAVE_BANDS> NOMINAL_HZ{
    20, 25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630,
    800, 1'000, 1'250, 1'600, 2'000, 2'500, 3'150, 4'000, 5'000, 6'300, 8'000, 10'000, 12'500, 16'000, 20'000};

// IEC 61672-1's poles of the A weighting, and its gain at 1 kHz before
// normalisation (A1000, in dB).
constexpr double A_POLE_1_HZ = 20.598997;
constexpr double A_POLE_2_HZ = 107.65265;
constexpr double A_POLE_3_HZ = 737.86223;
constexpr double A_POLE_4_HZ = 12'194.217;
constexpr double A1000_DB = -2.000;

std::array<Band, THIRD_OCTAVE_BANDS> makeBands()
{
    std::array<Band, THIRD_OCTAVE_BANDS> bands{};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // The cast keeps the sum signed, as -17 plus an unsigned `i` would wrap, and the double
        // divisor keeps the fraction of a decade.
        const double centre =
            REFERENCE_HZ * std::pow(10.0, (LOWEST_BAND_INDEX + static_cast<int>(i)) / BANDS_PER_DECADE);
        bands[i] = {centre, NOMINAL_HZ[i], centre * std::pow(10.0, -HALF_BAND_DECADES),
                    centre * std::pow(10.0, HALF_BAND_DECADES)};
    }
    return bands;
}

} // namespace

const std::array<Band, THIRD_OCTAVE_BANDS>& thirdOctaves()
{
    static const std::array<Band, THIRD_OCTAVE_BANDS> bands = makeBands();
    return bands;
}

double aWeighting(double hz)
{
    const double f2 = hz * hz;
    const double p1 = A_POLE_1_HZ * A_POLE_1_HZ;
    const double p2 = A_POLE_2_HZ * A_POLE_2_HZ;
    const double p3 = A_POLE_3_HZ * A_POLE_3_HZ;
    const double p4 = A_POLE_4_HZ * A_POLE_4_HZ;
    const double ra = p4 * f2 * f2 / ((f2 + p1) * std::sqrt((f2 + p2) * (f2 + p3)) * (f2 + p4));
    // Dividing by the ratio of -2 dB, about 0.794, lifts the curve to 1 at 1 kHz.
    return ra / units::amplitudeRatio(A1000_DB);
}

} // namespace sonivex::measure
