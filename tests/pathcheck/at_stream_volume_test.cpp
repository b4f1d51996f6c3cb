// The written signal at the stream volume, set beside what was heard: its
// RMS level per channel's gain, and its spectrum moved by the same power.
#include "pathcheck/at_stream_volume.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace sonivex::pathcheck::test {
namespace {

// The level of zero power, since the logarithm of zero runs to minus infinity.
constexpr double NO_POWER = -std::numeric_limits<double>::infinity();
constexpr double TOLERANCE_DB = 1e-9;
// Half of full scale, either sign: -6.02 dBFS in each channel.
constexpr std::int16_t HALF_SCALE = 16'384;
// 20·log10(16,384 / 32,768).
constexpr double HALF_SCALE_DBFS = -6.020599913279624;
// 10·log10(1/2): what is lost when only one of two equal channels carries power.
constexpr double HALF_POWER_DB = -3.010299956639812;

struct LevelCase {
    std::string name;
    std::vector<synth::Frame> written;
    synth::ChannelGains volume;
    double dbfs;
};

class WrittenLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(WrittenLevel, IsTheRmsOfBothChannelsAtTheirGains)
{
    const LevelCase& c = GetParam();
    const double level = rmsDbfsAtVolume(c.written, c.volume);
    // Equal infinities subtract to NaN, which no tolerance covers, so an infinite level is
    // compared for equality.
    if (std::isinf(c.dbfs))
        EXPECT_EQ(level, c.dbfs);
    else
        EXPECT_NEAR(level, c.dbfs, TOLERANCE_DB);
}

// The opposite signs matter: a level taken from the sum of the channels would come out as silence.
const std::vector<synth::Frame> HALF_SCALE_FRAMES(100, synth::Frame{HALF_SCALE, -HALF_SCALE});

INSTANTIATE_TEST_SUITE_P(
    AtStreamVolume, WrittenLevel,
    ::testing::Values(LevelCase{"half scale at unity", HALF_SCALE_FRAMES, {1.0, 1.0}, HALF_SCALE_DBFS},
                      LevelCase{"half scale at minus twenty dB", HALF_SCALE_FRAMES, {0.1, 0.1}, HALF_SCALE_DBFS - 20.0},
                      LevelCase{"half scale with the right channel muted", HALF_SCALE_FRAMES, {1.0, 0.0},
                                HALF_SCALE_DBFS + HALF_POWER_DB},
                      LevelCase{"only the left channel written", std::vector<synth::Frame>(100, {HALF_SCALE, 0}),
                                {1.0, 1.0}, HALF_SCALE_DBFS + HALF_POWER_DB},
                      LevelCase{"digital silence", std::vector<synth::Frame>(100), {1.0, 1.0}, NO_POWER},
                      LevelCase{"no frames", {}, {1.0, 1.0}, NO_POWER}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return sonivex::testing::caseName(info.param.name); });

TEST(AtStreamVolume, TheWrittenSpectrumMovesByTheChannelsMeanPowerAndABinWithoutPowerStaysWithout)
{
    Spectrum s;
    // The last bin has no power, and a finite shift in dB must leave it at minus infinity.
    s.levelDbfs = {0.0, -20.0, NO_POWER};
    toStreamVolume(s, {0.1, 0.1});
    EXPECT_NEAR(s.levelDbfs[0], -20.0, TOLERANCE_DB);
    EXPECT_NEAR(s.levelDbfs[1], -40.0, TOLERANCE_DB);
    EXPECT_EQ(s.levelDbfs[2], NO_POWER);
    // toStreamVolume changes the spectrum in place, so this shift adds to the first: gains of 1
    // and 0 average to half the power, taking -20 to -23.01 dB.
    toStreamVolume(s, {1.0, 0.0});
    EXPECT_NEAR(s.levelDbfs[0], -20.0 + HALF_POWER_DB, TOLERANCE_DB);
}

} // namespace
} // namespace sonivex::pathcheck::test
