// The phase increment and step: extended sum, one rounding, one wrap.
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace sonivex::synth {
namespace {

// Pins the phase arithmetic to the last bit. phaseIncrement gives a long double step per frame,
// and stepPhase adds it to a double phase, rounds the sum and subtracts one turn if the result
// exceeds it. The phases helper chains these steps so that the tests can name the exact frame of a
// wrap. Rounding builds up along the chain, and it decides whether a phase that nominally equals
// the turn wraps or not.
TEST(Phase, IncrementIsFrequencyTimesTurnTimesSamplePeriodInExtended)
{
    struct Case {
        std::int32_t hz;
        long double increment;
    };
    // Given to 19 decimals; the literal itself rounds by up to half an ulp.
    const Case cases[] = {
        {60, 0.0085485442176870745L},  {441, 0.0628317999999999976L}, {1050, 0.1495995238095238039L},
        {5000, 0.7123786848072562092L}, {6000, 0.8548544217687074511L}, {7000, 0.9973301587301586929L},
        {8000, 1.1398058956916099347L}, {9000, 1.2822816326530611765L},
    };
    for (const Case& c : cases) {
        const long double inc = phaseIncrement(c.hz);
        const long double ulp = std::nextafter(inc, 10.0L) - inc;
        // 5e-20 is half a unit of the last decimal given, and ulp / 2 covers the rounding of the
        // literal.
        EXPECT_LE(std::fabs(inc - c.increment), 5e-20L + ulp / 2) << c.hz;
        // Reading through volatile makes the product be computed at run time, not folded by the
        // compiler. Its order matters too, because each multiplication rounds.
        volatile long double f = c.hz;
        volatile long double turn = PHASE_TURN;
        EXPECT_EQ(inc, f * turn * SAMPLE_PERIOD) << c.hz;
    }
}

// Entry k is the phase after k steps and entry 0 is the start, so the result holds steps + 1
// values.
std::vector<double> phases(double start, std::int32_t hz, int steps)
{
    const long double inc = phaseIncrement(hz);
    std::vector<double> out{start};
    for (int i = 0; i < steps; ++i)
        out.push_back(stepPhase(out.back(), inc));
    return out;
}

TEST(Phase, NineKilohertzFromZeroWrapsOnceItPassesTheTurn)
{
    const std::vector<double> p = phases(0.0, 9000, 5);
    EXPECT_EQ(p[1], 1.2822816326530613);
    EXPECT_EQ(p[2], 2.5645632653061226);
    EXPECT_EQ(p[3], 3.846844897959184);
    EXPECT_EQ(p[4], 5.129126530612245);
    // 5.1291 + 1.2823 = 6.4114, which is above 6.28318; the wrap keeps the excess of 0.1282
    // instead of restarting at zero.
    EXPECT_EQ(p[5], 0.12822816326530617);
}

TEST(Phase, SumIsRoundedToDoubleOnlyOnceFromExtended)
{
    // Adding the increment rounded to double first would give another phase
    // at some frame; the extended sum must be what is rounded.
    const long double inc = phaseIncrement(9000);
    const double incAsDouble = static_cast<double>(inc);
    double viaExtended = 0.0;
    double viaDouble = 0.0;
    int differing = 0;
    for (int i = 0; i < 44'100; ++i) {
        viaExtended = stepPhase(viaExtended, inc);
        // The same comparison and subtraction as in stepPhase, so the early rounding of the
        // increment is the one difference.
        viaDouble += incAsDouble;
        if (viaDouble > PHASE_TURN)
            viaDouble -= PHASE_TURN;
        differing += viaExtended != viaDouble;
    }
    EXPECT_GT(differing, 0);
    EXPECT_EQ(phases(0.0, 9000, 44'100).back(), viaExtended);
}

TEST(Phase, TenFiftyFirstWrapsAtStep42ToThreeTimesTwoToTheMinus49)
{
    const std::vector<double> p = phases(0.0, 1050, 42);
    for (int i = 1; i < 42; ++i)
        ASSERT_GT(p[i], p[i - 1]) << i;
    // 42 increments nominally make exactly one turn. Rounding carries the sum six units of its
    // last place above it, so it wraps here and not one step later.
    EXPECT_EQ(p[42], 3 * std::ldexp(1.0, -49));
}

TEST(Phase, AntiphaseRightFirstWrapsAtStep21)
{
    const std::vector<double> p = phases(HALF_TURN, 1050, 21);
    for (int i = 1; i < 21; ++i)
        ASSERT_GT(p[i], p[i - 1]) << i;
    // HALF_TURN plus 21 increments is again nominally the turn, and rounding again lands above it.
    EXPECT_LT(p[21], p[20]);
    EXPECT_LT(p[21], phaseIncrement(1050));
}

TEST(Phase, SquareFrame100IsJustBelowTheTurnAndNotWrapped)
{
    const std::vector<double> p = phases(0.0, 441, 101);
    // Here the error goes the other way: 100 steps end about 7e-15 short of 6.28318, so the wrap
    // waits for step 101.
    EXPECT_EQ(p[100], 6.283179999999993);
    EXPECT_LT(p[100], PHASE_TURN);
    EXPECT_LT(p[101], phaseIncrement(441));
}

TEST(Phase, OnlyAPhaseStrictlyAboveTheTurnWraps)
{
    // A zero increment isolates the comparison: a phase equal to the turn is kept, and the next
    // double above it wraps to a tiny positive remainder.
    EXPECT_EQ(stepPhase(PHASE_TURN, 0.0L), PHASE_TURN);
    const double above = std::nextafter(PHASE_TURN, 7.0);
    EXPECT_EQ(stepPhase(above, 0.0L), above - PHASE_TURN);
    EXPECT_GT(stepPhase(above, 0.0L), 0.0);
}

} // namespace
} // namespace sonivex::synth
