// The first activation runs the device check once, as the window: its label,
// its boxes, the chooser owned by it. What the check does in which order,
// with or without a device, and which chooser results it reports, is
// tests/audio/device_check_test.cpp's; which text each notice shows is
// texts_test.cpp's. Focus coming back from the boxes, the chooser or another
// window never runs the check again.
#include "form_fixture.h"

#include "audio/level.h"
#include "ui/format_chooser.h"
#include "ui/window_texts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>

#include <cstring>

namespace sonivex::ui::testing {
namespace {

constexpr std::uint32_t USERS_VOLUME = 0x40004000;

using ActivationTest = FormTest;

TEST_F(ActivationTest, FirstActivationRunsTheDeviceCheckAsTheWindow)
{
    device.setStoredVolume(0, USERS_VOLUME);
    EXPECT_TRUE(boxes.empty());

    showAndActivate();

    ASSERT_EQ(boxTexts(), std::vector<std::string>{std::string(MSG_FORMAT_NOTICE)});
    EXPECT_EQ(boxes[0].buttons, BOX_OK);
    EXPECT_EQ(boxes[0].type, BoxType::Custom);
    EXPECT_EQ(noiseut1::state().level.SavedVolume, USERS_VOLUME) << "the check did not use the window's level";
    EXPECT_EQ(control<QLabel>("Label1")->text(), "0");

    ASSERT_EQ(chooserCalls.size(), 1u);
    const ChooserCall& call = chooserCalls[0];
    EXPECT_EQ(call.owner, static_cast<void*>(static_cast<QWidget*>(form.get())));
    EXPECT_EQ(call.title, FORMAT_CHOOSER_TITLE);
    const audio::WaveFormatEx fixed = audio::fixedPcmFormat();
    EXPECT_EQ(std::memcmp(&call.format, &fixed, sizeof fixed), 0) << "the check did not use the stream's format";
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

// Real boxes and the real chooser, answered with the Return key as they come;
// then the window is left and activated again, for real.
TEST_F(ActivationTest, ClosingTheRealNoticeAndChooserThenComingBackDoesNotRunTheCheckAgain)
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
    ASSERT_TRUE(waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5000)) << "a box stayed open";
    QWidget other;
    other.setGeometry(600, 400, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())) << "the window was not activated again";
    deliverPosted();

    EXPECT_EQ(choosers, 1);
    ASSERT_EQ(answered.size(), 2);
    EXPECT_TRUE(answered[0].endsWith(": Sonivex...")) << answered[0].toStdString();
    EXPECT_EQ(answered[1].section(": ", 1).toStdString(), FORMAT_CHOOSER_TITLE);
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

// A window shown but not yet active (focus-stealing prevention, Wayland
// without an activation token) still takes the wheel: the check at the first
// activation then keeps the level the bar shows, instead of the bar's top.
TEST_F(ActivationTest, ABarTurnedByTheWheelBeforeTheFirstActivationKeepsItsLevel)
{
    auto* bar = control<QSlider>("tb_level");
    const QPointF inside(bar->width() / 2.0, bar->height() / 2.0);
    for (const int notch : {-120, 120}) {
        for (int turn = 0; turn < 4 && bar->value() == 0; ++turn) {
            QWheelEvent wheel(inside, bar->mapToGlobal(inside), QPoint(), QPoint(0, notch), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
        }
    }
    const int turnedTo = bar->value();
    ASSERT_GT(turnedTo, 0) << "the wheel did not move the bar";

    showAndActivate();

    EXPECT_EQ(control<QLabel>("Label1")->text(), QString::number(turnedTo));
    EXPECT_EQ(device.volume(0), audio::bothChannels(audio::levelVolumeFor(turnedTo)))
        << "the device is at the bar's top while the bar shows " << turnedTo;
}

// No device at the first activation (the server comes later): the check
// stops at its box, and the first start once a device is there plays at the
// bar's level all the same, whether or not the bar was moved meanwhile.
TEST_F(ActivationTest, ADeviceThatComesAfterTheCheckPlaysAtTheBarsLevel)
{
    for (const int moveTo : {0, 25}) {
        SCOPED_TRACE(moveTo == 0 ? "bar untouched" : "bar moved before the device came");
        form.reset();
        device.setStoredVolume(0, audio::VirtualWaveDevice::FULL_VOLUME); // as a backend starts
        device.setDeviceCount(0);
        form = std::make_unique<TForm1>();
        boxes.clear();
        showAndActivate();
        ASSERT_EQ(boxTexts(), std::vector<std::string>{std::string(MSG_NO_DEVICE)});
        if (moveTo != 0)
            control<QSlider>("tb_level")->setValue(moveTo);

        device.setDeviceCount(1);
        control<QPushButton>("btn_noiseOnOff")->click();
        deliverPosted();
        ASSERT_EQ(device.queuedCount(), 2u) << "the start did not play";
        EXPECT_EQ(device.volume(0), audio::bothChannels(audio::levelVolumeFor(moveTo)));
        control<QPushButton>("btn_noiseOnOff")->click();
        deliverPosted();
        form.reset();
    }
}

} // namespace
} // namespace sonivex::ui::testing
