/*
 * Reads a recording at fractional sample positions through a table of filter taps. The constructor
 * does the costly part once: it sizes the filter from the input rate and tabulates the windowed
 * sinc for PHASES + 1 fractions of a sample. resample then blends two neighbouring rows for a
 * position and sums them against the samples around it, so both must agree on the order of rows
 * and taps.
 */
#include "measure/resampler.h"

#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonivex::measure {

namespace {

constexpr std::size_t PHASES = 4'096;
constexpr double PASSBAND_HZ = 20'000.0;
constexpr double STOPBAND_HZ = synth::SAMPLE_RATE_HZ / 2.0;
constexpr double ATTENUATION_DB = 100.0;
// Kaiser's formulas for a window's shape and length from the attenuation.
constexpr double KAISER_BETA = 0.1102 * (ATTENUATION_DB - 8.7);
constexpr double KAISER_LENGTH_DB = ATTENUATION_DB - 8.0;
constexpr double KAISER_LENGTH_SCALE = 2.285;

// The zeroth-order modified Bessel function, by its series.
double besselI0(double x)
{
    constexpr double SERIES_PRECISION = 1e-17;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; term > SERIES_PRECISION * sum; ++k) {
        const double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
    }
    return sum;
}

} // namespace

Resampler::Resampler(std::uint32_t inputRateHz)
{
    const double rate = inputRateHz;
    // Below the written rate the whole filter shrinks with the input: at 22,050 Hz the scale is
    // 0.5 and the cutoff falls from 21,025 Hz to 10,512.5 Hz.
    const double scale = std::min(1.0, rate / synth::SAMPLE_RATE_HZ);
    const double cutoff = (PASSBAND_HZ + STOPBAND_HZ) / 2.0 * scale / rate; // cycles a sample
    const double transition = 2.0 * std::numbers::pi * (STOPBAND_HZ - PASSBAND_HZ) * scale / rate;
    const double taps = KAISER_LENGTH_DB / (KAISER_LENGTH_SCALE * transition);
    // Rounded up so that the transition is no wider than asked: at 44,100 Hz about 137.9 taps are
    // needed, which gives 69 a side.
    halfWidth_ = static_cast<std::size_t>(std::ceil(taps / 2.0));
    const double half = static_cast<double>(halfWidth_);
    const std::size_t width = 2 * halfWidth_;
    table_.resize((PHASES + 1) * width);
    const double norm = besselI0(KAISER_BETA);
    for (std::size_t q = 0; q <= PHASES; ++q) {
        const double frac = static_cast<double>(q) / PHASES;
        for (std::size_t i = 0; i < width; ++i) {
            // Tap i reads the sample halfWidth - 1 - i before the one at
            // or below the position.
            const double t = frac + half - 1.0 - static_cast<double>(i);
            // The window ends at |r| = 1, where the tap stays 0; beyond it the square root below
            // would have a negative argument.
            const double r = t / half;
            double h = 0.0;
            if (std::abs(r) < 1.0) {
                const double x = 2.0 * cutoff * t;
                const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                h = 2.0 * cutoff * sinc * besselI0(KAISER_BETA * std::sqrt(1.0 - r * r)) / norm;
            }
            table_[q * width + i] = h;
        }
    }
}

Planar Resampler::resample(const Planar& y, double start, double step, std::size_t count) const
{
    const std::size_t width = 2 * halfWidth_;
    const auto frames = static_cast<std::ptrdiff_t>(framesOf(y));
    Planar out(y.size(), std::vector<double>(count));
    std::vector<double> taps(width);
    for (std::size_t n = 0; n < count; ++n) {
        const double position = start + static_cast<double>(n) * step;
        const double floor = std::floor(position);
        const double phase = (position - floor) * PHASES;
        // A position just below zero, such as -1e-20, has a fraction that rounds to 1.0 and a
        // phase of 4,096. The cap keeps row q + 1 inside the table, and a = 1 then selects that
        // last row.
        const auto q = std::min(static_cast<std::size_t>(phase), PHASES - 1);
        const double a = phase - static_cast<double>(q);
        const double* lo = &table_[q * width];
        const double* hi = lo + width;
        for (std::size_t i = 0; i < width; ++i)
            taps[i] = lo[i] + a * (hi[i] - lo[i]);
        // Signed, as the first tap may fall before the recording: position 10.25 with 69 a side
        // starts at -58, so sample 0 meets tap 58.
        const auto first = static_cast<std::ptrdiff_t>(floor) - static_cast<std::ptrdiff_t>(halfWidth_) + 1;
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(first, 0);
        const std::ptrdiff_t to = std::min<std::ptrdiff_t>(first + static_cast<std::ptrdiff_t>(width), frames);
        for (std::size_t ch = 0; ch < y.size(); ++ch) {
            double sum = 0.0;
            for (std::ptrdiff_t m = from; m < to; ++m)
                sum += y[ch][static_cast<std::size_t>(m)] * taps[static_cast<std::size_t>(m - first)];
            out[ch][n] = sum;
        }
    }
    return out;
}

} // namespace sonivex::measure
