// The track bar through the window: Label1 shows the position and device 0
// gets the level's volume for it.
#include "form_fixture.h"
#include "virtual_device.h"

#include "audio/level.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <string>

namespace sonivex::ui::testing {
namespace {

using LevelTest = FormTest;

// The table of positions to volumes is the level's own (tests/audio/
// level_test.cpp checks its truncations); here every position of the bar
// must reach it, its label and device 0.
TEST_F(LevelTest, EachPositionShowsItsNumberAndSetsTheLevelsVolumeOnDeviceZero)
{
    showAndActivate();
    auto* bar = control<QSlider>("tb_level");
    auto* label = control<QLabel>("Label1");
    for (int position = audio::LEVEL_POSITION_MIN; position <= audio::LEVEL_POSITION_MAX; ++position) {
        SCOPED_TRACE(position);
        // From somewhere else, so the position is a real change.
        bar->setValue(position == audio::LEVEL_POSITION_MAX ? audio::LEVEL_POSITION_MIN : audio::LEVEL_POSITION_MAX);
        bar->setValue(position);
        const std::uint32_t volume = audio::bothChannels(audio::levelVolumeFor(position));
        EXPECT_EQ(label->text().toStdString(), std::to_string(position));
        EXPECT_EQ(device.volume(0), volume);
        EXPECT_EQ(noiseut1::state().level.Volume, volume);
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
