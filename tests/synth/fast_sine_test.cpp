// The vector sine against the extended sine: its error bound, and the
// samples it produces where truncation is most fragile.
#include "synth/fast_sine.h"
#include "synth/sample_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace sonivex::synth {
namespace {

TEST(FastSine, StaysWithinItsErrorBoundOverTheWholePhaseRange)
{
    constexpr int steps = 1 << 21;
    double worst = 0.0;
    for (int i = 0; i <= steps; ++i) {
        const double p = FAST_SINE_MAX_PHASE * i / steps;
        const long double exact = SINE_SCALE * std::sin(static_cast<long double>(p));
        worst = std::max(worst, static_cast<double>(std::fabs(fastScaledSine(p) - exact)));
    }
    EXPECT_LT(worst, FAST_SINE_ERROR_BOUND);
    EXPECT_GT(worst, FAST_SINE_ERROR_BOUND / 100) << "the bound should be tight enough to mean something";
}

// Phases where 32768 * sin lies on or next to an integer: exactly where a
// sample from an approximate sine would truncate the wrong way.
std::vector<double> fragilePhases()
{
    std::vector<double> phases;
    const auto addAround = [&](double p) {
        double below = p;
        double above = p;
        for (int i = 0; i < 3; ++i) {
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 10.0);
            for (double q : {below, above})
                if (q >= FAST_SINE_MIN_PHASE && q <= FAST_SINE_MAX_PHASE)
                    phases.push_back(q);
        }
        phases.push_back(p);
    };
    for (int n = -32768; n <= 32768; n += 7) {
        const long double a = std::asin(static_cast<long double>(n) / SINE_SCALE);
        const long double pi = std::acos(-1.0L);
        for (long double p : {a, pi - a, a + 2 * pi})
            if (p >= FAST_SINE_MIN_PHASE && p <= FAST_SINE_MAX_PHASE)
                addAround(static_cast<double>(p));
    }
    for (double p : {0.0, HALF_TURN, PHASE_TURN, 1.5707963267948966, 4.71238898038469})
        addAround(p);
    return phases;
}

TEST(FastSine, ToneSamplesMatchTheExtendedRuleAtFragilePhases)
{
    const std::vector<double> phases = fragilePhases();
    std::vector<std::int16_t> samples(phases.size());
    toneSamples(phases.data(), samples.data(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ(samples[i], toneSample(phases[i], 1.0)) << phases[i];
}

TEST(FastSine, SquareSamplesMatchTheExtendedSignAroundTheZeroCrossings)
{
    const std::vector<double> phases = fragilePhases();
    std::vector<std::int16_t> samples(phases.size());
    squareSamples(phases.data(), samples.data(), phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ(samples[i], squareSample(std::sin(static_cast<long double>(phases[i])), 1.0)) << phases[i];
}

TEST(FastSine, CountsThatAreNoMultipleOfTheVectorWidthAreCompleted)
{
    for (std::size_t n : {0u, 1u, 3u, 5u, 6u, 7u, 9u}) {
        std::vector<double> phases(n);
        for (std::size_t i = 0; i < n; ++i)
            phases[i] = 0.7 * static_cast<double>(i + 1);
        std::vector<std::int16_t> tones(n + 1, 12345);
        std::vector<std::int16_t> squares(n + 1, 12345);
        toneSamples(phases.data(), tones.data(), n);
        squareSamples(phases.data(), squares.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(tones[i], toneSample(phases[i], 1.0)) << n << " " << i;
            EXPECT_EQ(squares[i], squareSample(std::sin(static_cast<long double>(phases[i])), 1.0));
        }
        EXPECT_EQ(tones[n], 12345) << "wrote past the end";
        EXPECT_EQ(squares[n], 12345) << "wrote past the end";
    }
}

} // namespace
} // namespace sonivex::synth
