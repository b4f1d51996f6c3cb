// What a recording is told as: measured, silent, not the signal, too
// short; and an exact recording of every signal measured as the
// stimulus's own, with nothing left in its null residual.
#include "fixture.h"
#include "known_changes.h"
#include "case_names.h"

#include "measure/signal_model.h"
#include "recordings.h"
#include "units/decibels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonivex::measure::test {
namespace {

// Below this the residual is the arithmetic's rounding.
constexpr double NO_RESIDUAL_DB = -200.0;

class ExactRecording : public ::testing::TestWithParam<synth::Signal> {};

// Takes an unaltered stretch of the written frames through the whole measurement. Drift has to be
// exactly zero and not merely small, as nothing may be resampled when the clocks agree.
TEST_P(ExactRecording, IsMeasuredAsTheStimulusItselfWithNoResidual)
{
    const synth::Signal s = GetParam();
    const std::vector<float> r = pathcheck::test::heard(recordedOf(s));
    const Measurement m = measured(s, r);
    ASSERT_EQ(m.outcome, Outcome::Measured);
    EXPECT_FALSE(m.alignment.resampled);
    EXPECT_EQ(m.alignment.driftPpm, 0.0);
    const std::size_t period = periodFrames(s);
    // A periodic signal looks the same one period later, so its latency is known only within a
    // period: 30,011 frames into a period of 100 reads as 11. A signal without a period gives the
    // full offset.
    const double expectedLatency = period == 0 ? RECORDED_FROM : RECORDED_FROM % period;
    EXPECT_NEAR(m.alignment.latencyFrames, expectedLatency, 1e-9);
    // For tones the integer division counts whole blocks and drops any rest.
    EXPECT_EQ(m.blocks, isTone(s) ? RECORDED_FRAMES / BLOCK_FRAMES : 15u);
    ASSERT_EQ(m.residual.size(), 2u);
    for (const ChannelResidual& c : m.residual)
        EXPECT_LT(c.relativeDb.value, NO_RESIDUAL_DB);
}

INSTANTIATE_TEST_SUITE_P(EverySignal, ExactRecording,
                         ::testing::Values(synth::Signal::Noise, synth::Signal::Sine1050,
                                           synth::Signal::Sine1050Antiphase, synth::Signal::Square441,
                                           synth::Signal::Imd60_7000, synth::Signal::Imd5000_6000,
                                           synth::Signal::Imd8000_9000),
                         [](const auto& info) {
                             // gtest takes only letters, digits and underscores in these names,
                             // and each has to be unique within the suite.
                             return sonivex::testing::caseName(synth::infoOf(info.param).renderName);
                         });

TEST(MeasurementOutcome, SilenceIsToldAsSilence)
{
    const std::vector<float> zeros(2 * RECORDED_FRAMES, 0.0f);
    EXPECT_EQ(measured(synth::Signal::Sine1050, zeros).outcome, Outcome::Silent);
    // Below -120 dBFS counts as silent too.
    const std::vector<float> hiss(2 * RECORDED_FRAMES, 1e-7f);
    // A constant 1e-7 is -140 dBFS, 20 dB under that limit, so silence does not need exact zeros.
    EXPECT_EQ(measured(synth::Signal::Noise, hiss).outcome, Outcome::Silent);
}

TEST(MeasurementOutcome, AnotherSignalIsToldAsNotTheSignal)
{
    const std::vector<float> smpte = pathcheck::test::heard(recordedOf(synth::Signal::Imd60_7000));
    const Measurement asTone = measured(synth::Signal::Sine1050, smpte);
    EXPECT_EQ(asTone.outcome, Outcome::NotTheSignal);
    EXPECT_LT(asTone.alignment.share, TONE_MIN_SHARE);
    // Noise made with a different third argument from the one writtenOf uses. Being noise is not
    // enough to pass: the samples have to be those of the stimulus.
    const std::vector<float> otherNoise = pathcheck::test::heard(pathcheck::test::writtenFrames(
        synth::Signal::Noise, RECORDED_FRAMES, 12'345));
    EXPECT_EQ(measured(synth::Signal::Noise, otherNoise).outcome, Outcome::NotTheSignal);
    EXPECT_EQ(measured(synth::Signal::Noise, smpte).outcome, Outcome::NotTheSignal);
}

TEST(MeasurementOutcome, LessThanABlockOfToneIsTooShort)
{
    // One frame short of a block, the longest recording that still has to be refused.
    const auto frames = recordedOf(synth::Signal::Imd5000_6000).first(BLOCK_FRAMES - 1);
    EXPECT_EQ(measured(synth::Signal::Imd5000_6000, pathcheck::test::heard(frames)).outcome, Outcome::TooShort);
}

// Half the left channel's amplitude has to read as -6.02 dB, in a single channel entry. The
// assertions on the outcome and on the tone come first because the figures are read through them.
TEST(MeasurementOutcome, AMonoRecordingIsMeasuredAgainstTheLeftChannel)
{
    std::vector<float> mono;
    for (const synth::Frame& f : recordedOf(synth::Signal::Sine1050Antiphase))
        mono.push_back(static_cast<float>(fullScale(f.left) * 0.5));
    const Measurement m = measured(synth::Signal::Sine1050Antiphase, mono, 1);
    ASSERT_EQ(m.outcome, Outcome::Measured);
    ASSERT_TRUE(m.tone);
    ASSERT_EQ(m.tone->channels.size(), 1u);
    EXPECT_NEAR(m.tone->channels[0].gainDb.value, units::amplitudeDb(0.5), 1e-6);
}

TEST(MeasurementOutcome, ChannelsOtherThanOneOrTwoAreRefused)
{
    // Three samples for each frame make whole frames, and 0.1 is far above the silence limit, so
    // the channel count is the only reason left to refuse.
    const std::vector<float> r(3 * RECORDED_FRAMES, 0.1f);
    EXPECT_THROW(measured(synth::Signal::Noise, r, 3), std::invalid_argument);
}

} // namespace
} // namespace sonivex::measure::test
