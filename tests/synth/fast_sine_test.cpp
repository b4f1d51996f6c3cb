// The vector sine against the extended sine: its error bound, and the
// samples it produces where truncation is most fragile.
#include "synth/fast_sine.h"
#include "synth/sample_rules.h"
#include "synth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace sonivex::synth {
namespace {

// Checks the double-precision sine, and the vector tone and square routines built on it, against
// scalar rules fed by a long double sine. One test sweeps a dense grid of phases for the worst
// error; the others demand equal samples. Their inputs come from fragilePhases, which crowds
// phases around integer crossings, or from stepPhase, which yields the phases a running tone
// passes through. The parameterized tests name the vector unit explicitly, and SetUp skips a unit
// the processor lacks.
TEST(FastSine, StaysWithinItsErrorBoundOverTheWholePhaseRange)
{
    constexpr int steps = 1 << 21;
    double worst = 0.0;
    for (int i = 0; i <= steps; ++i) {
        // Multiplying before dividing by a power of two makes the last point, i == steps, exactly
        // FAST_SINE_MAX_PHASE, so the end of the range is measured too.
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
    // Adds p and its three nearest doubles on each side, where the product may fall on either side
    // of an integer. Neighbours outside the permitted range are dropped, but p itself is added
    // unchecked, so callers must pass a phase within it.
    const auto addAround = [&](double p) {
        double below = p;
        double above = p;
        for (int i = 0; i < 3; ++i) {
            // The second arguments only give the direction of the step; each call moves by one
            // representable double.
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 10.0);
            for (double q : {below, above})
                if (q >= FAST_SINE_MIN_PHASE && q <= FAST_SINE_MAX_PHASE)
                    phases.push_back(q);
        }
        phases.push_back(p);
    };
    // A step of 7 from -32768 visits -1 and 6 but not 0, and ends at 32766. The zero crossings and
    // the crest are therefore added by hand below.
    for (int n = -32768; n <= 32768; n += 7) {
        const long double a = std::asin(static_cast<long double>(n) / SINE_SCALE);
        const long double pi = std::acos(-1.0L);
        // One sine value has several phases in a turn: a, its mirror pi - a, and a one turn later.
        // For negative n, a itself is negative, and the other two land between pi and 2 pi.
        for (long double p : {a, pi - a, a + 2 * pi})
            if (p >= FAST_SINE_MIN_PHASE && p <= FAST_SINE_MAX_PHASE)
                addAround(static_cast<double>(p));
    }
    // HALF_TURN and PHASE_TURN are the synthesizer's own shortened constants, slightly below pi
    // and 2 pi; the last two values are the crest and the trough.
    for (double p : {0.0, HALF_TURN, PHASE_TURN, 1.5707963267948966, 4.71238898038469})
        addAround(p);
    return phases;
}

// Every vector unit this processor has, each against the extended rule:
// the fills use only the widest, so the others are proven here.
class FastSineUnit : public ::testing::TestWithParam<VectorUnit> {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so instructions the processor
        // does not have are never executed.
        if (!hasVectorUnit(GetParam()))
            GTEST_SKIP() << "this processor lacks the vector unit";
    }
};

INSTANTIATE_TEST_SUITE_P(Units, FastSineUnit, ::testing::Values(VectorUnit::Sse2, VectorUnit::Avx2),
                         [](const ::testing::TestParamInfo<VectorUnit>& info) {
                             // PrintToString finds the PrintTo overload in the support header,
                             // giving Sse2 or Avx2. Test names accept only such plain characters.
                             return ::testing::PrintToString(info.param);
                         });

TEST_P(FastSineUnit, ToneSamplesMatchTheExtendedRuleAtFragilePhases)
{
    const std::vector<double> phases = fragilePhases();
    std::vector<std::int16_t> samples(phases.size());
    toneSamples(phases.data(), samples.data(), phases.size(), GetParam());
    for (std::size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ(samples[i], toneSample(phases[i], 1.0)) << phases[i];
}

// The sign has to follow the real sine, not a comparison with HALF_TURN: the doubles just above
// 3.14159 are still below pi and must give the positive level.
TEST_P(FastSineUnit, SquareSamplesMatchTheExtendedSignAroundTheZeroCrossings)
{
    const std::vector<double> phases = fragilePhases();
    std::vector<std::int16_t> samples(phases.size());
    squareSamples(phases.data(), samples.data(), phases.size(), GetParam());
    for (std::size_t i = 0; i < phases.size(); ++i)
        ASSERT_EQ(samples[i], squareSample(std::sin(static_cast<long double>(phases[i])), 1.0)) << phases[i];
}

TEST_P(FastSineUnit, TenSecondsOfEveryTonesPhasesGiveTheExtendedSamples)
{
    struct Tone {
        std::int32_t hz;
        double start;
    };
    // 1050 Hz appears twice because the antiphase signal starts its right channel at HALF_TURN and
    // so passes through other phases.
    const Tone tones[] = {{60, 0.0},   {441, 0.0},  {1050, 0.0},  {1050, HALF_TURN}, {5000, 0.0},
                          {6000, 0.0}, {7000, 0.0}, {8000, 0.0},  {9000, 0.0}};
    constexpr std::size_t frames = 10 * SAMPLE_RATE_HZ;
    for (const Tone& t : tones) {
        std::vector<double> phases(frames);
        const long double inc = phaseIncrement(t.hz);
        double p = t.start;
        for (double& phase : phases) {
            // The phase is stored before stepping, so frame 0 has the start phase. The increment
            // stays long double, since rounding it first would lead to different phases.
            phase = p;
            p = stepPhase(p, inc);
        }
        std::vector<std::int16_t> tone(frames);
        std::vector<std::int16_t> square(frames);
        toneSamples(phases.data(), tone.data(), frames, GetParam());
        squareSamples(phases.data(), square.data(), frames, GetParam());
        for (std::size_t f = 0; f < frames; ++f) {
            const long double sine = std::sin(static_cast<long double>(phases[f]));
            ASSERT_EQ(tone[f], toSample(sine * SINE_SCALE)) << t.hz << " Hz, frame " << f;
            ASSERT_EQ(square[f], squareSample(sine, 1.0)) << t.hz << " Hz, frame " << f;
        }
    }
}

TEST_P(FastSineUnit, CountsThatAreNoMultipleOfTheVectorWidthAreCompleted)
{
    // Zero must write nothing, and 5, 6 and 7 leave one, two and three samples over after a group
    // of four. The phases stay within a turn, as 17 * 0.35 is 5.95.
    for (std::size_t n : {0u, 1u, 3u, 5u, 6u, 7u, 9u, 15u, 17u}) {
        std::vector<double> phases(n);
        for (std::size_t i = 0; i < n; ++i)
            phases[i] = 0.35 * static_cast<double>(i + 1);
        // The extra element holds a marker just past the end, which also gives the empty case an
        // element to check.
        std::vector<std::int16_t> tones(n + 1, 12345);
        std::vector<std::int16_t> squares(n + 1, 12345);
        toneSamples(phases.data(), tones.data(), n, GetParam());
        squareSamples(phases.data(), squares.data(), n, GetParam());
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
