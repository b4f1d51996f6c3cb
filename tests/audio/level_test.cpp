// Track-bar position to device volume, and the saved volume.
#include "virtual_device.h"

#include "audio/level.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonivex::audio {
namespace {

// Follows a track-bar position to a truncated level and on to a device volume that repeats the
// level in both 16-bit halves, then checks what OutputLevel writes to and reads from wave device
// 0. The mapping tests call free functions and set no backend. The OutputLevel tests depend on the
// backend last given to setWaveBackend, so each has it set before using a level: the fixture
// installs a virtual device that records its calls, the last test installs none.
struct LevelRow {
    int position;
    std::uint32_t levelVolume;
    std::uint32_t volume;
};

// The telling rows: each shows a truncation (or its absence) that a
// rounding, single-precision or integer-power implementation would miss.
constexpr LevelRow LEVEL_TABLE[] = {
    {0, 45'055, 0xAFFFAFFF}, {1, 40'155, 0x9CDB9CDB}, {6, 22'580, 0x58345834}, {10, 14'247, 0x37A737A7},
    {20, 4'505, 0x11991199}, {40, 450, 0x01C201C2},    {60, 45, 0x002D002D},    {74, 8, 0x00080008},
    {75, 8, 0x00080008},     {78, 5, 0x00050005},      {79, 5, 0x00050005},     {80, 4, 0x00040004},
};

void PrintTo(const LevelRow& r, std::ostream* os)
{
    *os << "position " << r.position;
}

class LevelMapping : public ::testing::TestWithParam<LevelRow> {};

TEST_P(LevelMapping, GivesTheTruncatedVolumeOnBothChannels)
{
    const LevelRow row = GetParam();
    // At position 6 the exact value is about 22,580.99: truncation gives 22,580, rounding would
    // give 22,581.
    EXPECT_EQ(levelVolumeFor(row.position), row.levelVolume);
    // Starts from the table's level, not the computed one, so a wrong level does not fail this
    // check too; 22,580 is 0x5834, repeated as 0x58345834.
    EXPECT_EQ(bothChannels(row.levelVolume), row.volume);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelMapping, ::testing::ValuesIn(LEVEL_TABLE),
                         [](const ::testing::TestParamInfo<LevelRow>& info) {
                             return "Position" + std::to_string(info.param.position);
                         });

TEST(LevelMapping, FallsByOneDecibelPerStepAndNeverSilences)
{
    std::uint32_t previous = LEVEL_MAX + 1;
    for (int p = LEVEL_POSITION_MIN; p <= LEVEL_POSITION_MAX; ++p) {
        const std::uint32_t v = levelVolumeFor(p);
        // Equal neighbours are allowed because truncation can make them meet at the quiet end:
        // positions 74 and 75 both give 8.
        EXPECT_LE(v, previous) << "position " << p;
        EXPECT_GT(v, 0u) << "position " << p;
        // Within one unit below the exact 1 dB law: a truncation, not a rounding.
        const long double exact = LEVEL_MAX * std::pow(10.0L, -p / 20.0L);
        EXPECT_LE(v, exact) << "position " << p;
        EXPECT_GT(v + 1.0L, exact) << "position " << p;
        previous = v;
    }
}

TEST(LevelLabel, IsTheBareNumber)
{
    EXPECT_EQ(levelLabel(0), "0");
    EXPECT_EQ(levelLabel(7), "7");
    EXPECT_EQ(levelLabel(80), "80");
}

class OutputLevelTest : public ::testing::Test {
protected:
    OutputLevelTest() { setWaveBackend(&device); }
    // This body runs before the members are destroyed, so the backend pointer is withdrawn while
    // device still exists.
    ~OutputLevelTest() override { setWaveBackend(nullptr); }

    VirtualWaveDevice device{2};
    OutputLevel level;
};

TEST_F(OutputLevelTest, PositionSetsDeviceZeroOnly)
{
    level.applyPosition(6);
    EXPECT_EQ(level.LevelVolume, 22'580u);
    EXPECT_EQ(level.Volume, 0x58345834u);
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].op, WaveOp::SetVolume);
    EXPECT_EQ(device.calls()[0].deviceId, 0u);
    EXPECT_EQ(device.volume(0), 0x58345834u);
    EXPECT_EQ(device.volume(1), VirtualWaveDevice::FULL_VOLUME);
    EXPECT_EQ(level.SavedVolume, 0u);
}

// The preset keeps what the device had and gives it the bar's level: the
// top for an untouched bar, what the bar shows for one already moved.
TEST_F(OutputLevelTest, SaveAndPresetKeepsTheUsersVolumeAndGivesTheBarsLevel)
{
    struct Case {
        int position;
        std::uint32_t preset;
    };
    for (const Case c : {Case{0, PRESET_VOLUME}, Case{20, 0x11991199u}, Case{80, 0x00040004u}}) {
        SCOPED_TRACE(c.position);
        device.setStoredVolume(0, 0x12345678);
        // The device lives across the cases, so the count of two calls below holds only once the
        // earlier ones are cleared.
        device.clearCalls();
        level.SaveAndPresetVolume(c.position);
        EXPECT_EQ(level.SavedVolume, 0x12345678u);
        EXPECT_EQ(device.volume(0), c.preset);
        EXPECT_EQ(level.Volume, c.preset);
        ASSERT_EQ(device.calls().size(), 2u);
        // The read has to come first: after the write it would save the preset instead of the
        // user's volume.
        EXPECT_EQ(device.calls()[0].op, WaveOp::GetVolume);
        EXPECT_EQ(device.calls()[1].op, WaveOp::SetVolume);
        EXPECT_EQ(device.calls()[1].deviceId, 0u);
    }
    EXPECT_EQ(PRESET_VOLUME, bothChannels(levelVolumeFor(0)));
}

TEST_F(OutputLevelTest, SecondPresetSavesWhatTheBarHadSet)
{
    device.setStoredVolume(0, 0x12345678);
    level.SaveAndPresetVolume(0);
    level.applyPosition(20);
    level.SaveAndPresetVolume(20);
    // The second save reads back what position 20 wrote, and that replaces the 0x12345678 saved
    // first.
    EXPECT_EQ(level.SavedVolume, 0x11991199u);
    EXPECT_EQ(device.volume(0), 0x11991199u) << "the preset went back to the bar's top";
}

TEST(OutputLevelWithoutDevice, StillComputesAndIgnoresTheFailure)
{
    setWaveBackend(nullptr);
    OutputLevel level;
    level.applyPosition(40);
    EXPECT_EQ(level.Volume, 0x01C201C2u);
    level.SaveAndPresetVolume(40);
    // With no backend there is no volume to read, so the saved value stays 0.
    EXPECT_EQ(level.SavedVolume, 0u);
}

} // namespace
} // namespace sonivex::audio
