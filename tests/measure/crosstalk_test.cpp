// Crosstalk from an in-phase and an antiphase run of the 1,050 Hz tone,
// each recorded from its own place in its signal, through one path that
// leaks each channel into the other at a known level: each leak read
// within 1 dB, and the floor of two digital runs far below them; through a
// path that leaks nothing, no leak above the floor the arithmetic sets.
#include "fixture.h"
#include "known_changes.h"

#include "measure/arithmetic_floor.h"
#include "measure/crosstalk.h"
#include "measure/measurement_words.h"
#include "measure/signal_model.h"
#include "units/decibels.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

namespace sonivex::measure::test {
namespace {

constexpr double CROSSTALK_TOLERANCE_DB = 1.0;
constexpr std::size_t ANTIPHASE_RECORDED_FROM = 51'234;
// The antiphase run's q is -1 to the written frames' rounding.
constexpr double ARITHMETIC_FLOOR_WITHIN_DB = 0.01;

struct Leaks {
    double rightIntoLeftDb;
    double leftIntoRightDb;
};

class LeakingPath : public ::testing::TestWithParam<Leaks> {};

TEST_P(LeakingPath, IsReadBothWaysFromThePairOfRuns)
{
    const auto [rl, lr] = GetParam();
    const double a = units::amplitudeRatio(rl);
    const double b = units::amplitudeRatio(lr);
    const Measurement in = measured(synth::Signal::Sine1050, leaked(recordedOf(synth::Signal::Sine1050), a, b));
    const auto antiFrames = std::span<const synth::Frame>(writtenOf(synth::Signal::Sine1050Antiphase))
                                .subspan(ANTIPHASE_RECORDED_FROM, RECORDED_FRAMES);
    const Measurement anti = measured(synth::Signal::Sine1050Antiphase, leaked(antiFrames, a, b));
    ASSERT_TRUE(in.tone && anti.tone);
    const std::optional<Crosstalk> c = crosstalkOf(*in.tone, *anti.tone);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->rightIntoLeftDb, rl, CROSSTALK_TOLERANCE_DB);
    EXPECT_NEAR(c->leftIntoRightDb, lr, CROSSTALK_TOLERANCE_DB);
    EXPECT_LT(c->floorDb, std::min(rl, lr) - 20.0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LeakingPath,
                         ::testing::Values(Leaks{-70.0, -70.0}, Leaks{-70.0, -90.0}, Leaks{-40.0, -100.0}),
                         [](const auto& info) {
                             return "RightIntoLeftAt" + std::to_string(static_cast<int>(-info.param.rightIntoLeftDb)) +
                                    "LeftIntoRightAt" + std::to_string(static_cast<int>(-info.param.leftIntoRightDb));
                         });

// A digital loop leaks nothing: both runs heard as written, or scaled in
// float as a server's stream volume scales them. What the arithmetic leaves
// of the gains' difference is no crosstalk: both leaks lie below the floor,
// which the arithmetic's own resolution sets where the blocks agree closer.
class DigitalLoop : public ::testing::TestWithParam<float> {};

TEST_P(DigitalLoop, LeaksNothingAboveTheFloorTheArithmeticSets)
{
    const float gain = GetParam();
    const auto heardAt = [&](std::span<const synth::Frame> frames) {
        std::vector<float> samples = leaked(frames, 0.0, 0.0);
        for (float& s : samples)
            s *= gain;
        return samples;
    };
    const Measurement in = measured(synth::Signal::Sine1050, heardAt(recordedOf(synth::Signal::Sine1050)));
    const auto antiFrames = std::span<const synth::Frame>(writtenOf(synth::Signal::Sine1050Antiphase))
                                .subspan(ANTIPHASE_RECORDED_FROM, RECORDED_FRAMES);
    const Measurement anti = measured(synth::Signal::Sine1050Antiphase, heardAt(antiFrames));
    ASSERT_TRUE(in.tone && anti.tone);
    const std::optional<Crosstalk> c = crosstalkOf(*in.tone, *anti.tone);
    ASSERT_TRUE(c);
    // No number beneath the floor (the flat view's null), and the floor a
    // number: the gains' difference over the q's, each gain resolved to the
    // arithmetic's share of it.
    EXPECT_EQ(c->rightIntoLeftDb, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(c->leftIntoRightDb, -std::numeric_limits<double>::infinity());
    const double resolvedDb = arithmeticFloorDb(BLOCK_FRAMES) + units::amplitudeDb(std::numbers::sqrt2 / 2.0);
    EXPECT_NEAR(c->floorDb, resolvedDb, ARITHMETIC_FLOOR_WITHIN_DB);
    const std::string words = crosstalkWords(*c);
    EXPECT_NE(words.find("right into left below the floor"), std::string::npos) << words;
    EXPECT_NE(words.find("left into right below the floor"), std::string::npos) << words;
}

// 0.687492: the bar's preset level as PipeWire plays it.
INSTANTIATE_TEST_SUITE_P(Gains, DigitalLoop, ::testing::Values(1.0F, 0.687492F),
                         [](const auto& info) { return info.param == 1.0F ? "AsWritten" : "ScaledInFloat"; });

TEST(Crosstalk, NeedsTwoStereoRunsOfTheTone)
{
    const Measurement smpte = measured(synth::Signal::Sine1050, leaked(recordedOf(synth::Signal::Sine1050), 0.0, 0.0));
    ASSERT_TRUE(smpte.tone);
    ToneFigures mono = *smpte.tone;
    mono.channels.resize(1);
    EXPECT_FALSE(crosstalkOf(*smpte.tone, mono));
    EXPECT_FALSE(crosstalkOf(ToneFigures{}, ToneFigures{}));
}

} // namespace
} // namespace sonivex::measure::test
