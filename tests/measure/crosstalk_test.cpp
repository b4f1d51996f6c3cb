// Crosstalk from an in-phase and an antiphase run of the 1,050 Hz tone,
// each recorded from its own place in its signal, through one path that
// leaks each channel into the other at a known level: each leak read
// within 1 dB, and the floor of two digital runs far below them.
#include "fixture.h"
#include "known_changes.h"

#include "measure/crosstalk.h"
#include "pathcheck/decibels.h"

#include <gtest/gtest.h>

namespace sonivex::measure::test {
namespace {

constexpr double CROSSTALK_TOLERANCE_DB = 1.0;
constexpr std::size_t ANTIPHASE_RECORDED_FROM = 51'234;

struct Leaks {
    double rightIntoLeftDb;
    double leftIntoRightDb;
};

class LeakingPath : public ::testing::TestWithParam<Leaks> {};

TEST_P(LeakingPath, IsReadBothWaysFromThePairOfRuns)
{
    const auto [rl, lr] = GetParam();
    const double a = pathcheck::amplitudeRatio(rl);
    const double b = pathcheck::amplitudeRatio(lr);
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
