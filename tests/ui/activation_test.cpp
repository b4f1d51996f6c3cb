// The first activation runs the device check once: volume saved and preset,
// the notice, then the chooser. Focus coming back from the boxes, the
// chooser or another window never runs it again.
#include "form_fixture.h"

#include "audio/level.h"
#include "ui/format_chooser.h"
#include "ui/window_texts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace sonivex::ui::testing {
namespace {

constexpr std::uint32_t USERS_VOLUME = 0x40004000;

using ActivationTest = FormTest;

TEST_F(ActivationTest, FirstActivationPresetsTheVolumeThenShowsTheNoticeThenOpensTheChooser)
{
    device.setStoredVolume(0, USERS_VOLUME);
    std::vector<std::uint32_t> volumeAtBox;
    onBox = [&](const BoxRequest&) { volumeAtBox.push_back(device.volume(0)); };
    EXPECT_TRUE(boxes.empty());

    showAndActivate();

    ASSERT_EQ(boxTexts(), std::vector<std::string>{std::string(MSG_FORMAT_NOTICE)});
    EXPECT_EQ(boxes[0].buttons, BOX_OK);
    EXPECT_EQ(boxes[0].type, BoxType::Custom);
    EXPECT_EQ(volumeAtBox, std::vector<std::uint32_t>{audio::PRESET_VOLUME});
    EXPECT_EQ(noiseut1::state().level.SavedVolume, USERS_VOLUME);
    EXPECT_EQ(control<QLabel>("Label1")->text(), "0");

    ASSERT_EQ(chooserCalls.size(), 1u);
    const ChooserCall& call = chooserCalls[0];
    EXPECT_EQ(call.cbStruct, sizeof(audio::FormatChoose));
    EXPECT_EQ(call.fdwStyle, audio::ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT);
    EXPECT_EQ(call.owner, static_cast<void*>(static_cast<QWidget*>(form.get())));
    EXPECT_EQ(call.cbwfx, sizeof(audio::WaveFormatEx));
    EXPECT_EQ(call.title, FORMAT_CHOOSER_TITLE);
    const audio::WaveFormatEx fixed = audio::fixedPcmFormat();
    EXPECT_EQ(std::memcmp(&call.format, &fixed, sizeof fixed), 0);
}

TEST_F(ActivationTest, FocusComingBackFromAnotherWindowDoesNotRunTheCheckAgain)
{
    showAndActivate();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(chooserCalls.size(), 1u);

    QWidget other;
    other.setGeometry(600, 400, 100, 100);
    other.show();
    for (int round = 0; round < 3; ++round) {
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        deliverPosted();
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(chooserCalls.size(), 1u);
}

// Real boxes and the real chooser, answered with the Return key as they come.
TEST_F(ActivationTest, ClosingTheRealNoticeAndChooserDoesNotRunTheCheckAgain)
{
    setBoxAnswerer(nullptr);
    int choosers = 0;
    audio::setFormatChooser([&choosers](audio::FormatChoose* fc) {
        ++choosers;
        return runFormatChooser(fc);
    });
    QStringList answered;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&answered] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            answered << QString::fromLatin1(modal->metaObject()->className()) + ": " + modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Return);
        }
    });
    answerer.start(20);

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(waitUntil([&answered] { return answered.size() == 2; }, 5000));
    QTest::qWait(100);
    form->activateWindow();
    QTest::qWait(200);

    EXPECT_EQ(choosers, 1);
    ASSERT_EQ(answered.size(), 2);
    EXPECT_TRUE(answered[0].endsWith(": Sonivex...")) << answered[0].toStdString();
    EXPECT_EQ(answered[1].section(": ", 1).toStdString(), FORMAT_CHOOSER_TITLE);
}

TEST_F(ActivationTest, WithoutADeviceOnlyTheMissingDeviceIsReported)
{
    device.setDeviceCount(0);
    showAndActivate();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string(MSG_NO_DEVICE)});
    EXPECT_TRUE(chooserCalls.empty());
    EXPECT_EQ(control<QLabel>("Label1")->text(), "0");
    EXPECT_EQ(noiseut1::state().level.SavedVolume, 0u);
    EXPECT_TRUE(device.callsOf(audio::WaveOp::GetVolume).empty());
    EXPECT_TRUE(device.callsOf(audio::WaveOp::SetVolume).empty());
}

TEST_F(ActivationTest, ACancelledChooserIsReportedAndAConfirmedOneIsNot)
{
    for (audio::MMRESULT result : {audio::ACMERR_CANCELED, audio::MMSYSERR_NOERROR}) {
        SCOPED_TRACE(result);
        boxes.clear();
        chooserResult = result;
        form->WaveFormat();
        std::vector<std::string> expected{std::string(MSG_WAVEAUDIO_NOTICE)};
        if (result != audio::MMSYSERR_NOERROR)
            expected.emplace_back(MSG_FORMAT_ERROR);
        EXPECT_EQ(boxTexts(), expected);
    }
}

TEST_F(ActivationTest, WaveFormatShowsTheOtherNoticeAndTheChooserButNoVolumeOrLabel)
{
    device.setStoredVolume(0, USERS_VOLUME);
    ASSERT_TRUE(QMetaObject::invokeMethod(form.get(), "WaveFormat"));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string(MSG_WAVEAUDIO_NOTICE)});
    EXPECT_EQ(chooserCalls.size(), 1u);
    EXPECT_EQ(device.volume(0), USERS_VOLUME);
    EXPECT_EQ(control<QLabel>("Label1")->text(), "         ");
}

} // namespace
} // namespace sonivex::ui::testing
