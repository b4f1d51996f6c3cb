// The per-sample rules alone: truncation, 16-bit wrap, mixes, byte layout.
#include "synth/sample_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace sonivex::synth {
namespace {

// Exercises the scalar functions that turn a sine value or a random draw into a 16-bit sample, mix
// two samples, store a frame and decide which rules run. They are called directly with chosen
// numbers, without a generator or a buffer fill. Most cases sit where a plausible variant would
// differ: rounding or flooring instead of truncating, clamping instead of wrapping, or testing the
// sign bit instead of comparing with zero.
TEST(SampleRules, ConversionTruncatesTowardZeroAndKeepsTheLow16Bits)
{
    struct Case {
        long double value;
        std::int16_t sample;
    };
    // The fraction goes first, then the low 16 bits are read as signed. 65541.5 becomes 65541,
    // less 65536 is 5; 32768 is 0x8000 and turns into -32768 instead of being clamped to 32767.
    const Case cases[] = {
        {1.9L, 1},          {-1.9L, -1},          {0.999L, 0},        {-0.999L, 0},
        {32767.99L, 32767}, {-32768.99L, -32768}, {32768.0L, -32768}, {65541.5L, 5},
        {-65537.0L, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toSample(c.value), c.sample) << static_cast<double>(c.value);
}

TEST(SampleRules, ToneSampleIsTheTruncatedExtendedSineTimesScaleAndGain)
{
    EXPECT_EQ(toneSample(0.0, 1.0), 0);
    // 32768 * sin(3.14159) is about 0.087: truncated to 0, not rounded.
    EXPECT_EQ(toneSample(HALF_TURN, 1.0), 0);
    EXPECT_EQ(toneSample(1.0, 1.0), 27573);   // 32768 * 0.84147 = 27573.3
    EXPECT_EQ(toneSample(-1.0, 1.0), -27573); // toward zero, not -27574
    EXPECT_EQ(toneSample(1.0, 0.5), 13786);   // 13786.6, the gain is applied before truncation
}

TEST(SampleRules, SquareTakesZeroAsPositive)
{
    EXPECT_EQ(squareSample(0.0L, 1.0), 16384);
    // Negative zero equals zero in a comparison, so it takes the positive level; reading its sign
    // bit would choose the other.
    EXPECT_EQ(squareSample(-0.0L, 1.0), 16384);
    EXPECT_EQ(squareSample(std::numeric_limits<long double>::denorm_min(), 1.0), 16384);
    // This value would collapse to zero if narrowed to double and then count as positive, so the
    // sign must be taken from the long double.
    EXPECT_EQ(squareSample(-std::numeric_limits<long double>::denorm_min(), 1.0), -16384);
    // Only the sign of the sine counts. Its size has no effect, and the gain alone halves 16384 to
    // 8192.
    EXPECT_EQ(squareSample(-0.5L, 0.5), -8192);
}

TEST(SampleRules, NoiseIsTheDrawLessHalfTheRange)
{
    // Draws from 0 to 65535 cover the 16-bit range exactly, with 32768 as silence.
    EXPECT_EQ(noiseSample(0, 1.0), -32768);
    EXPECT_EQ(noiseSample(32768, 1.0), 0);
    EXPECT_EQ(noiseSample(65535, 1.0), 32767);
    // The draw with its top bit inverted, read as signed.
    EXPECT_EQ(noiseSample(0x015A, 1.0), -32422);
}

TEST(SampleRules, MixesDivideEachSampleTowardZeroBeforeAdding)
{
    struct Case {
        std::int16_t left, right, fourToOne, oneToOne;
    };
    // Dividing first also keeps full-scale input in range: -32768 gives 5 * -6553 = -32765 in the
    // 4:1 mix and 2 * -16384 = -32768 in the 1:1 mix.
    const Case cases[] = {
        // 4 * 224 + (-4913): flooring division would give -4018.
        {1120, -24568, -4017, -11724},
        // -6685 + (-14836): each half truncated on its own.
        {-13370, -29673, -16630, -21521},
        // 4 * (9 / 5) = 4, not 4 * 9 / 5 = 7.
        {9, 0, 4, 4},
        {-9, -1, -4, -4},
        {32767, 32767, 32765, 32766},
        {-32768, -32768, -32765, -32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mix4to1(c.left, c.right), c.fourToOne) << c.left << ", " << c.right;
        EXPECT_EQ(mix1to1(c.left, c.right), c.oneToOne) << c.left << ", " << c.right;
    }
}

TEST(SampleRules, FrameIsLeftThenRightLittleEndian)
{
    std::array<std::uint8_t, 8> bytes{};
    // The position is a byte offset, not a frame number: 4 skips one whole frame, whose bytes must
    // stay zero. -32422 is 0x815A and is stored as 5A 81.
    storeFrame(bytes.data(), 4, -32422, 0x1234);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0x5A, 0x81, 0x34, 0x12}));
}

TEST(SampleRules, ChecksAreAskedInTheFillOrderAndEveryCheckedOneWrites)
{
    struct Case {
        SignalChecks checks;
        std::vector<Rule> rules;
    };
    SignalChecks all;
    for (const SignalInfo& info : SIGNALS)
        all.set(info.signal, true);
    // Signals that share a rule ask for it once: with everything checked, both 1050 Hz tones give
    // one TwoSine and both 1:1 mixes one Mix1to1. The expected lists also fix the order, on which
    // the final buffer contents depend.
    const Case cases[] = {
        {{}, {}},
        {checksFor(Signal::Noise), {Rule::Noise}},
        {checksFor(Signal::Sine1050), {Rule::TwoSine}},
        {checksFor(Signal::Sine1050Antiphase), {Rule::TwoSine}},
        {checksFor(Signal::Square441), {Rule::Square}},
        {checksFor(Signal::Imd60_7000), {Rule::Mix4to1}},
        {checksFor(Signal::Imd5000_6000), {Rule::Mix1to1}},
        {checksFor(Signal::Imd8000_9000), {Rule::Mix1to1}},
        {all, {Rule::Noise, Rule::TwoSine, Rule::Square, Rule::Mix4to1, Rule::Mix1to1}},
    };
    for (const Case& c : cases) {
        std::vector<Rule> asked;
        forEachCheckedRule(c.checks, [&](Rule r) { asked.push_back(r); });
        EXPECT_EQ(asked, c.rules);
    }
}

} // namespace
} // namespace sonivex::synth
