// The fast fill against the literal one, buffer by buffer and field by
// field, from a fresh selection of each signal. IDENTITY_FILLS sets how
// many consecutive fills: 646 is 60 s of audio (the CI run); the separate
// long target uses 6,460, ten minutes.
#include "synth_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#ifndef IDENTITY_FILLS
#error "IDENTITY_FILLS must give the number of consecutive fills to compare"
#endif

namespace sonivex::synth::test {
namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameState(const Generator& fast, const Generator& reference, int fill)
{
    EXPECT_EQ(fast.FreqL, reference.FreqL) << "fill " << fill;
    EXPECT_EQ(fast.FreqR, reference.FreqR) << "fill " << fill;
    EXPECT_TRUE(sameBits(fast.PhaseL, reference.PhaseL)) << "fill " << fill;
    EXPECT_TRUE(sameBits(fast.PhaseR, reference.PhaseR)) << "fill " << fill;
    EXPECT_TRUE(sameBits(fast.Gain, reference.Gain)) << "fill " << fill;
    EXPECT_EQ(fast.SampleL, reference.SampleL) << "fill " << fill;
    EXPECT_EQ(fast.SampleR, reference.SampleR) << "fill " << fill;
    EXPECT_EQ(fast.MixSample, reference.MixSample) << "fill " << fill;
    EXPECT_EQ(fast.ByteIndex, reference.ByteIndex) << "fill " << fill;
    EXPECT_EQ(fast.RandomState, reference.RandomState) << "fill " << fill;
}

void compareFills(Generator fast, Generator reference, const SignalChecks& checks, int fills)
{
    Buffer a{};
    Buffer b{};
    for (int i = 0; i < fills; ++i) {
        FillBuffer(fast, checks, a.data());
        FillBufferReference(reference, checks, b.data());
        if (a != b) {
            std::size_t at = 0;
            while (a[at] == b[at])
                ++at;
            FAIL() << "fill " << i << " differs first at frame " << at / BYTES_PER_FRAME;
        }
        expectSameState(fast, reference, i);
        if (::testing::Test::HasFailure())
            return;
    }
}

class Identity : public ::testing::TestWithParam<Signal> {
};

TEST_P(Identity, FastFillEqualsTheLiteralRuleFromAFreshSelection)
{
    Generator g;
    select(g, GetParam());
    compareFills(g, g, checksFor(GetParam()), IDENTITY_FILLS);
}

INSTANTIATE_TEST_SUITE_P(AllSignals, Identity,
                         ::testing::Values(Signal::Noise, Signal::Sine1050, Signal::Sine1050Antiphase,
                                           Signal::Square441, Signal::Imd60_7000, Signal::Imd5000_6000,
                                           Signal::Imd8000_9000),
                         [](const ::testing::TestParamInfo<Signal>& info) {
                             return ::testing::PrintToString(info.param);
                         });

TEST(IdentityOutsideTheSelections, StatesNoSelectionMakesStillFillIdentically)
{
    // Phases and frequencies set by hand, outside what the vector path is
    // made for: the fast fill must still give the literal samples.
    struct Case {
        std::int32_t freqL, freqR;
        double phaseL, phaseR;
    };
    const Case cases[] = {
        {1050, 9000, -1.0, 100.0},
        {-440, 440, 3.0, 0.5},
        {50'000, 20, 0.25, 6.5},
        {1, 22'050, PHASE_TURN, 0.0},
    };
    for (const Case& c : cases) {
        Generator g;
        g.FreqL = c.freqL;
        g.FreqR = c.freqR;
        g.PhaseL = c.phaseL;
        g.PhaseR = c.phaseR;
        for (Signal s : {Signal::Sine1050, Signal::Square441, Signal::Imd60_7000, Signal::Imd5000_6000}) {
            SCOPED_TRACE(static_cast<int>(s));
            compareFills(g, g, checksFor(s), 3);
        }
    }
}

} // namespace
} // namespace sonivex::synth::test
