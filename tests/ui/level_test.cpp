// The track bar through the window: Label1 shows the position and device 0
// gets the level's volume, truncated as the mapping table says.
#include "form_fixture.h"
#include "virtual_device.h"

#include "audio/level.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace sonivex::ui::testing {
namespace {

struct LevelRow {
    int position;
    const char* label;
    std::uint32_t volume;
};

const LevelRow LEVELS[] = {
    {0, "0", 0xAFFFAFFF},  {1, "1", 0x9CDB9CDB},   {6, "6", 0x58345834},   {10, "10", 0x37A737A7},
    {20, "20", 0x11991199}, {40, "40", 0x01C201C2}, {60, "60", 0x002D002D}, {74, "74", 0x00080008},
    {75, "75", 0x00080008}, {78, "78", 0x00050005}, {79, "79", 0x00050005}, {80, "80", 0x00040004},
};

using LevelTest = FormTest;

TEST_F(LevelTest, EachPositionShowsItsNumberAndSetsTheTruncatedVolumeOnDeviceZero)
{
    showAndActivate();
    auto* bar = control<QSlider>("tb_level");
    auto* label = control<QLabel>("Label1");
    for (const LevelRow& row : LEVELS) {
        SCOPED_TRACE(row.position);
        // From somewhere else, so the row's position is a real change.
        bar->setValue(row.position == audio::LEVEL_POSITION_MAX ? audio::LEVEL_POSITION_MIN
                                                                 : audio::LEVEL_POSITION_MAX);
        bar->setValue(row.position);
        EXPECT_EQ(label->text().toStdString(), row.label);
        EXPECT_EQ(device.volume(0), row.volume);
        EXPECT_EQ(noiseut1::state().level.Volume, row.volume);
        EXPECT_EQ(audio::bothChannels(noiseut1::state().level.LevelVolume), row.volume);
    }
}

TEST_F(LevelTest, MovingTheBarWhileStreamingChangesTheVolumeWithoutTouchingTheStream)
{
    showAndActivate();
    QTest::mouseClick(control<QPushButton>("btn_noiseOnOff"), Qt::LeftButton);
    deliverPosted();
    ASSERT_EQ(device.queuedCount(), 2u);
    device.clearCalls();

    control<QSlider>("tb_level")->setValue(20);
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].op, audio::WaveOp::SetVolume);
    EXPECT_EQ(device.calls()[0].deviceId, 0u);
    EXPECT_EQ(device.calls()[0].volume, 0x11991199u);
    EXPECT_EQ(device.queuedCount(), 2u);
    EXPECT_TRUE(noiseut1::state().stream.TestOn);
}

TEST_F(LevelTest, WithoutADeviceTheBarStillShowsItsNumberAndRaisesNoBox)
{
    device.setDeviceCount(0);
    showAndActivate();
    boxes.clear();
    control<QSlider>("tb_level")->setValue(33);
    EXPECT_EQ(control<QLabel>("Label1")->text(), "33");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace sonivex::ui::testing
