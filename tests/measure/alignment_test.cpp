// Lining a recording up with the written frames: a clock 50 ppm fast or
// slow is read within 1 ppm and taken out before the figures, which then
// meet their closed forms as on a recording without drift (2 % of each);
// a recording at 48 kHz is measured at 44,100 Hz alike; a part of a frame
// of delay is read within a hundredth of a frame; the noise's latency to
// the frame and its polarity. An exact recording leaves no residual
// wherever it starts: at the fresh start, whose first frames need not be
// the steady state's, or whole periods on.
#include "fixture.h"
#include "known_changes.h"

#include "measure/signal_model.h"
#include "recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sonivex::measure::test {
namespace {

constexpr double DRIFT_TOLERANCE_PPM = 1.0;
constexpr double RATIO_TOLERANCE = 0.02;
constexpr double PPM = 1e-6;
constexpr double BEND = 0.05;

// Three seconds of a tone signal drawn band-limited at instants
// RECORDED_FROM + start + n * step, then bent by BEND x^2.
std::vector<float> drawnAndBent(synth::Signal s, double start, double step, std::size_t count)
{
    const std::size_t p = periodFrames(s);
    const std::size_t periodStart = RECORDED_FROM - RECORDED_FROM % p;
    const auto period = std::span<const synth::Frame>(writtenOf(s)).subspan(periodStart, p);
    std::vector<float> r = drawnAt(period, static_cast<double>(RECORDED_FROM - periodStart) + start, step, count);
    for (float& v : r)
        v = static_cast<float>(v + BEND * v * v);
    return r;
}

struct Drift {
    synth::Signal signal;
    double ppm;
};

class DriftingClock : public ::testing::TestWithParam<Drift> {};

TEST_P(DriftingClock, IsReadWithinOnePpmAndLeavesTheIntermodulationAsWithout)
{
    const auto [s, ppm] = GetParam();
    const double step = 1.0 / (1.0 + ppm * PPM);
    const Measurement m = measured(s, drawnAndBent(s, 0.0, step, RECORDED_FRAMES));
    ASSERT_EQ(m.outcome, Outcome::Measured);
    EXPECT_TRUE(m.alignment.resampled);
    EXPECT_NEAR(m.alignment.driftPpm, ppm, DRIFT_TOLERANCE_PPM);
    if (s == synth::Signal::Imd60_7000) {
        ASSERT_TRUE(m.smpte);
        for (const ChannelSmpte& c : m.smpte->channels)
            EXPECT_NEAR(c.d2.value, 2.0 * BEND * 0.8, RATIO_TOLERANCE * 2.0 * BEND * 0.8);
    } else {
        ASSERT_TRUE(m.differenceFrequency);
        const double d2 = BEND * 0.5 / 2.0;
        for (const ChannelDifferenceFrequency& c : m.differenceFrequency->channels)
            EXPECT_NEAR(c.d2.value, d2, RATIO_TOLERANCE * d2);
    }
}

INSTANTIATE_TEST_SUITE_P(FiftyPpmEitherWay, DriftingClock,
                         ::testing::Values(Drift{synth::Signal::Imd60_7000, 50.0},
                                           Drift{synth::Signal::Imd60_7000, -50.0},
                                           Drift{synth::Signal::Imd5000_6000, 50.0},
                                           Drift{synth::Signal::Imd8000_9000, -50.0}),
                         [](const auto& info) {
                             return std::string(info.param.signal == synth::Signal::Imd60_7000 ? "Smpte"
                                                : info.param.signal == synth::Signal::Imd5000_6000 ? "Twin5And6kHz"
                                                                                                   : "Twin8And9kHz") +
                                    (info.param.ppm > 0 ? "Fast" : "Slow");
                         });

TEST(RecordingRate, AtFortyEightKilohertzIsMeasuredOnTheWrittenGrid)
{
    constexpr std::uint32_t RATE = 48'000;
    const synth::Signal s = synth::Signal::Imd60_7000;
    const double step = static_cast<double>(synth::SAMPLE_RATE_HZ) / RATE;
    const Measurement m = measured(s, drawnAndBent(s, 0.0, step, 3 * RATE), 2, RATE);
    ASSERT_EQ(m.outcome, Outcome::Measured);
    EXPECT_TRUE(m.alignment.resampled);
    EXPECT_NEAR(m.alignment.driftPpm, 0.0, DRIFT_TOLERANCE_PPM);
    ASSERT_TRUE(m.smpte);
    for (const ChannelSmpte& c : m.smpte->channels)
        EXPECT_NEAR(c.d2.value, 2.0 * BEND * 0.8, RATIO_TOLERANCE * 2.0 * BEND * 0.8);
}

TEST(SubFrameDelay, IsReadAsThePartOfAFrame)
{
    const synth::Signal s = synth::Signal::Sine1050;
    for (const double part : {0.3, -0.25}) {
        const Measurement m = measured(s, drawnAndBent(s, part, 1.0, RECORDED_FRAMES));
        ASSERT_EQ(m.outcome, Outcome::Measured);
        const double expected = std::fmod(RECORDED_FROM + part, 42.0);
        EXPECT_NEAR(m.alignment.latencyFrames, expected, 0.01);
        EXPECT_NEAR(m.alignment.driftPpm, 0.0, DRIFT_TOLERANCE_PPM);
    }
}

TEST(NoiseAlignment, GivesTheLatencyToTheFrameAndTheAbsolutePolarity)
{
    const synth::Signal s = synth::Signal::Noise;
    std::vector<float> r = pathcheck::test::heard(recordedOf(s));
    for (std::size_t i = 1; i < r.size(); i += 2)
        r[i] = -r[i];
    const Measurement m = measured(s, r);
    ASSERT_EQ(m.outcome, Outcome::Measured);
    EXPECT_NEAR(m.alignment.latencyFrames, static_cast<double>(RECORDED_FROM), 1e-6);
    EXPECT_EQ(m.alignment.polarity, (std::vector<int>{1, -1}));
}

// The written frames from the fresh start on, and a recording of them from
// `from`: each tone's first frame, and the places whole periods on that
// hold the steady state (the square's first sample is not its own a
// period later), every one its own.
TEST(ExactRecording, LeavesNoResidualFromTheFreshStartOrWholePeriodsOn)
{
    for (const synth::SignalInfo& info : synth::SIGNALS) {
        const synth::Signal s = info.signal;
        const std::size_t p = std::max<std::size_t>(periodFrames(s), 1);
        for (const std::size_t from : {std::size_t{0}, p, 7 * p, RECORDED_FROM}) {
            SCOPED_TRACE(std::string(info.renderName) + " from frame " + std::to_string(from));
            const auto frames = std::span<const synth::Frame>(writtenOf(s)).subspan(from, RECORDED_FRAMES);
            const Measurement m = measured(s, pathcheck::test::heard(frames));
            ASSERT_EQ(m.outcome, Outcome::Measured);
            EXPECT_EQ(m.alignment.driftPpm, 0.0);
            for (const ChannelResidual& r : m.residual)
                EXPECT_EQ(r.relativeDb.value, -INFINITY);
        }
    }
}

} // namespace
} // namespace sonivex::measure::test
