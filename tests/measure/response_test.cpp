// Linear figures against the filters that make them: a biquad on the noise
// read in every third octave within 0.1 dB of the filter's own response
// over that band (the mean of its complex response at the band's bins, as
// the band's figure is the mean of H1 there); on the square, a low-pass read at each odd harmonic
// within 0.1 dB, and a first-order high-pass at 5 Hz tilting
// each half period by 1 - exp(-2 pi 5 T) within 2 %, T the half's length
// (1 - exp(-pi 5 / 441) for the square's halves of 50 frames).
#include "fixture.h"
#include "known_changes.h"

#include "measure/bands.h"
#include "recordings.h"
#include "units/decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <complex>
#include <numbers>

namespace sonivex::measure::test {
namespace {

constexpr double DB_TOLERANCE = 0.1;
constexpr double RATIO_TOLERANCE = 0.02;
// The bins the measurement reads a band on: a fourth as wide where the
// band holds fewer than 16 of the wider.
double binHzOf(const Band& b)
{
    const double wide = static_cast<double>(synth::SAMPLE_RATE_HZ) / NOISE_SEGMENT_FRAMES;
    const double bins = std::ceil(b.highHz / wide) - std::ceil(b.lowHz / wide);
    return bins < 16.0 ? wide / 4.0 : wide;
}

std::complex<double> at(const Biquad& f, double hz)
{
    const auto [re, im] = responseAt(f, hz);
    return {re, im};
}

// The filter's mean complex response over the segment bins of a band.
double bandResponseDb(const Biquad& f, const Band& b)
{
    std::complex<double> sum = 0.0;
    int n = 0;
    const double bin = binHzOf(b);
    for (double hz = std::ceil(b.lowHz / bin) * bin; hz < b.highHz && hz <= 22'050.0; hz += bin, ++n)
        sum += at(f, hz);
    return units::amplitudeDb(std::abs(sum) / n);
}

// The recorded frames through `f`, run from half a second before them so
// that the filter has settled (a 5 Hz high-pass to within e^-15).
constexpr std::size_t SETTLE_FRAMES = synth::SAMPLE_RATE_HZ / 2;
static_assert(SETTLE_FRAMES <= RECORDED_FROM);
std::vector<float> settledThrough(synth::Signal s, const std::function<std::vector<float>(std::vector<float>)>& f)
{
    const auto frames = std::span<const synth::Frame>(writtenOf(s)).subspan(RECORDED_FROM - SETTLE_FRAMES,
                                                                           RECORDED_FRAMES + SETTLE_FRAMES);
    std::vector<float> r = f(pathcheck::test::heard(frames));
    r.erase(r.begin(), r.begin() + 2 * SETTLE_FRAMES);
    return r;
}

struct FilterCase {
    const char* name;
    Biquad filter;
};

class NoiseThroughABiquad : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NoiseThroughABiquad, ReadsTheFilterInEveryThirdOctave)
{
    const Biquad f = GetParam().filter;
    const synth::Signal s = synth::Signal::Noise;
    const Measurement m = measured(s, settledThrough(s, [&](std::vector<float> r) { return filtered(r, f); }));
    ASSERT_TRUE(m.noise);
    const auto& bands = thirdOctaves();
    for (const ChannelNoise& c : m.noise->channels)
        for (std::size_t b = 0; b < bands.size(); ++b) {
            EXPECT_NEAR(c.bands[b].magnitudeDb.value, bandResponseDb(f, bands[b]), DB_TOLERANCE)
                << bands[b].nominalHz << " Hz";
            EXPECT_GT(c.bands[b].coherence, 0.99) << bands[b].nominalHz << " Hz";
        }
}

INSTANTIATE_TEST_SUITE_P(Filters, NoiseThroughABiquad,
                         ::testing::Values(FilterCase{"PeakingSixDecibelsAtOneKilohertz", peaking(1'000.0, 6.0, 1.4)},
                                           FilterCase{"LowPassAtEightKilohertz", lowPass(8'000.0, 0.707)},
                                           FilterCase{"HighPassAtOneHundredHertz", highPass(100.0, 0.707)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SquareResponse, ALowPassIsReadAtEachOddHarmonic)
{
    const Biquad f = lowPass(6'000.0, 0.707);
    const synth::Signal s = synth::Signal::Square441;
    const Measurement m = measured(s, settledThrough(s, [&](std::vector<float> r) { return filtered(r, f); }));
    ASSERT_TRUE(m.square);
    for (const ChannelSquare& c : m.square->channels)
        for (std::size_t h = 0; h < SQUARE_ODD_HARMONICS; ++h) {
            const double hz = 441.0 * static_cast<double>(2 * h + 1);
            EXPECT_NEAR(c.responseDb[h].value, units::amplitudeDb(std::abs(at(f, hz))), DB_TOLERANCE) << hz;
        }
}

TEST(SquareShape, AFirstOrderHighPassAtFiveHertzTiltsEachHalfAsItsTimeConstantSays)
{
    constexpr double CORNER_HZ = 5.0;
    const synth::Signal s = synth::Signal::Square441;
    const Measurement m = measured(s, settledThrough(s, [](std::vector<float> r) { return highPassed(r, CORNER_HZ); }));
    ASSERT_TRUE(m.square);
    // The square's halves as written: frames at or above zero, and below.
    std::size_t upper = 0;
    for (const synth::Frame& f : recordedOf(s).first(100))
        upper += f.left >= 0 ? 1 : 0;
    const auto tilt = [&](std::size_t frames) {
        return 1.0 - std::exp(-2.0 * std::numbers::pi * CORNER_HZ * static_cast<double>(frames) / synth::SAMPLE_RATE_HZ);
    };
    ASSERT_NEAR(tilt(50), 1.0 - std::exp(-std::numbers::pi * 5.0 / 441.0), 1e-12);
    for (const ChannelSquare& c : m.square->channels) {
        EXPECT_NEAR(c.tiltPositive.value, tilt(upper), RATIO_TOLERANCE * tilt(upper));
        EXPECT_NEAR(c.tiltNegative.value, tilt(100 - upper), RATIO_TOLERANCE * tilt(100 - upper));
    }
}

} // namespace
} // namespace sonivex::measure::test
