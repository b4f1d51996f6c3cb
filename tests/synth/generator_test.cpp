// Selection operations, signal mapping and the noise generator.
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>

namespace sonivex::synth {
namespace {

// Covers how a generator is set up and how it draws random numbers, without rendering audio.
// Selection is tested twice: by calling the x_ operations on a generator full of marker values,
// and through select and checksFor, which lead from a Signal to its settings and its button. The
// noise tests compare NextRandom with a recurrence written out here, then compare RandomBelow with
// NextRandom.
TEST(Selection, EachToneOperationLoadsItsFourSettingsAndNothingElse)
{
    struct Case {
        void (*operation)(Generator&);
        std::int32_t freqL, freqR;
        double phaseL, phaseR;
    };
    const Case cases[] = {
        {x_1khz_0, 1050, 1050, 0.0, 0.0},     {x_1khz_180, 1050, 1050, 0.0, HALF_TURN},
        {x_441_sq, 441, 441, 0.0, 0.0},       {x_imd, 60, 7000, 0.0, 0.0},
        {x_imd_2nd, 5000, 6000, 0.0, 0.0},    {x_imd_3, 8000, 9000, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        Generator g;
        // Every field gets a value that no operation loads, so both a missing assignment and an
        // unwanted one show up.
        g.FreqL = -1;
        g.FreqR = -2;
        g.PhaseL = 1.5;
        g.PhaseR = 2.5;
        g.Gain = 0.25;
        g.SampleL = 11;
        g.SampleR = 12;
        g.MixSample = 13;
        g.ByteIndex = 14;
        g.RandomState = 15;
        c.operation(g);
        EXPECT_EQ(g.FreqL, c.freqL);
        EXPECT_EQ(g.FreqR, c.freqR);
        EXPECT_EQ(g.PhaseL, c.phaseL);
        EXPECT_EQ(g.PhaseR, c.phaseR);
        EXPECT_EQ(g.Gain, 0.25);
        EXPECT_EQ(g.SampleL, 11);
        EXPECT_EQ(g.SampleR, 12);
        EXPECT_EQ(g.MixSample, 13);
        EXPECT_EQ(g.ByteIndex, 14);
        EXPECT_EQ(g.RandomState, 15u);
    }
}

TEST(Selection, SignalsMapToTheirOneButtonAndOperation)
{
    // Counts over all signals, since finding the wanted button checked would not reveal a second
    // one checked beside it.
    const auto checkedCount = [](const SignalChecks& c) {
        return std::count_if(SIGNALS.begin(), SIGNALS.end(), [&](const SignalInfo& s) { return c[s.signal]; });
    };
    struct Case {
        Signal signal;
        std::int32_t freqL, freqR;
        double phaseR;
    };
    // Noise has no tone settings, so its row expects the zeros of a fresh generator. Only the
    // antiphase row starts the right channel at HALF_TURN.
    const Case cases[] = {
        {Signal::Noise, 0, 0, 0.0},
        {Signal::Sine1050, 1050, 1050, 0.0},
        {Signal::Sine1050Antiphase, 1050, 1050, HALF_TURN},
        {Signal::Square441, 441, 441, 0.0},
        {Signal::Imd60_7000, 60, 7000, 0.0},
        {Signal::Imd5000_6000, 5000, 6000, 0.0},
        {Signal::Imd8000_9000, 8000, 9000, 0.0},
    };
    for (const Case& c : cases) {
        const SignalChecks checks = checksFor(c.signal);
        EXPECT_TRUE(checks[c.signal]);
        EXPECT_EQ(checkedCount(checks), 1);
        Generator g;
        select(g, c.signal);
        EXPECT_EQ(g.FreqL, c.freqL);
        EXPECT_EQ(g.FreqR, c.freqR);
        EXPECT_EQ(g.PhaseR, c.phaseR);
    }
}

TEST(Noise, GeneratorStepsTheLinearCongruenceAndReturnsBits32To62)
{
    Generator g;
    // From state 1 the next state is 1 * 1486058704437 + 1, or 0x15A00004E36. The draw is its
    // upper half, 0x15A.
    EXPECT_EQ(NextRandom(g), 0x15Au);
    EXPECT_EQ(g.RandomState, 0x15A00004E36u);
    // Reference the recurrence independently, 64-bit wrap included.
    std::uint64_t state = g.RandomState;
    for (int i = 0; i < 1000; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, which is part of the recurrence.
        state = state * 1'486'058'704'437u + 1;
        const std::uint32_t r = NextRandom(g);
        ASSERT_EQ(g.RandomState, state);
        // The mask drops bit 63, so a draw is at most 2147483647.
        ASSERT_EQ(r, static_cast<std::uint32_t>(state >> 32) & 0x7FFFFFFFu);
    }
}

TEST(Noise, RandomBelowTakesTheModuloAndZeroDoesNotAdvance)
{
    Generator g;
    g.RandomState = 0xFFFF'FFFF'0000'0000u;
    // A limit of zero returns before drawing, which avoids a division by zero and leaves the
    // sequence where it was.
    EXPECT_EQ(RandomBelow(g, 0), 0u);
    EXPECT_EQ(g.RandomState, 0xFFFF'FFFF'0000'0000u);

    Generator a;
    Generator b;
    // A limit of 1 gives 0 but still uses up a draw. 4000000000 is larger than any draw, so the
    // draw comes back unchanged.
    for (std::uint32_t n : {1u, 7u, 65'536u, 2'147'483'647u, 4'000'000'000u}) {
        const std::uint32_t expected = NextRandom(a) % n;
        EXPECT_EQ(RandomBelow(b, n), expected) << n;
        // Both generators start alike and must stay in step, which shows that each call draws
        // exactly once.
        EXPECT_EQ(a.RandomState, b.RandomState);
    }
}

} // namespace
} // namespace sonivex::synth
