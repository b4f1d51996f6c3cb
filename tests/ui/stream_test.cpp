// The test button drives the stream on the virtual device through the
// window: the device's notifications are posted to the window and handled by
// whichever event loop runs, a modal box's included, and every buffer is
// filled with the signal checked at that moment.
#include "form_fixture.h"
#include "when_modal.h"

#include "synth/synth.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <vector>

namespace sonivex::ui::testing {
namespace {

using synth::BUFFER_BYTES;

std::vector<std::uint8_t> fill(synth::Generator& g, synth::Signal s)
{
    std::vector<std::uint8_t> buffer(BUFFER_BYTES);
    synth::FillBuffer(g, synth::checksFor(s), buffer.data());
    return buffer;
}

void append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

class StreamThroughWindowTest : public FormTest {
protected:
    void pressTest() { QTest::mouseClick(control<QPushButton>("btn_noiseOnOff"), Qt::LeftButton); }
    // Plays one buffer and lets the window handle what the device posted.
    void playOne()
    {
        ASSERT_TRUE(device.playNextBuffer());
        deliverPosted();
    }
};

TEST_F(StreamThroughWindowTest, TestPlaysTheCheckedSignalAndASwitchIsHeardFromTheNextRefill)
{
    showAndActivate();
    pressTest();
    EXPECT_EQ(control<QPushButton>("btn_noiseOnOff")->text(), "&Test_ON");
    ASSERT_EQ(device.openHandleCount(), 1u);
    const audio::WaveFormatEx fixed = audio::fixedPcmFormat();
    const auto opened = device.lastOpenFormat();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(std::memcmp(&*opened, &fixed, sizeof fixed), 0);
    // Nothing is queued until MM_WOM_OPEN has come through the event loop.
    EXPECT_EQ(device.queuedCount(), 0u);
    deliverPosted();
    EXPECT_EQ(device.queuedCount(), 2u);

    playOne();                                                            // buffer 1 refilled: noise
    QTest::mouseClick(control<QRadioButton>("rb_1k_0"), Qt::LeftButton); // takes effect at the next refill
    playOne();                                                            // buffer 2 refilled: sine
    playOne();
    playOne();

    synth::Generator g;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 3; ++i)
        append(expected, fill(g, synth::Signal::Noise));
    synth::select(g, synth::Signal::Sine1050);
    append(expected, fill(g, synth::Signal::Sine1050));
    ASSERT_EQ(device.played().size(), expected.size());
    EXPECT_TRUE(device.played() == expected);
    EXPECT_EQ(device.bytesChangedWhileQueued(), 0u);
}

TEST_F(StreamThroughWindowTest, ASecondPressStopsAtTheNextBufferAndReleasesTheDevice)
{
    showAndActivate();
    pressTest();
    deliverPosted();
    playOne();
    pressTest();
    EXPECT_EQ(control<QPushButton>("btn_noiseOnOff")->text(), "&Test_OFF");
    EXPECT_EQ(device.openHandleCount(), 1u);
    playOne(); // finds the flag clear: reset and close; the rest comes back
    deliverPosted();
    EXPECT_EQ(device.openHandleCount(), 0u);
    EXPECT_EQ(noiseut1::state().stream.hWaveOut, audio::NULL_HWAVEOUT);
    EXPECT_EQ(noiseut1::state().stream.WaveBuf1, nullptr);
}

// While a real box is open its own event loop hands the device's
// notifications to the window, so the signal keeps being refilled.
TEST_F(StreamThroughWindowTest, BuffersAreRefilledWhileARealBoxIsOpen)
{
    showAndActivate();
    pressTest();
    deliverPosted();
    setBoxAnswerer(nullptr);

    std::size_t writesBefore = 0;
    std::size_t writesWhileOpen = 0;
    bool boxWasOpen = false;
    whenModalShown([&](QWidget*) {
        boxWasOpen = true;
        writesBefore = device.callsOf(audio::WaveOp::Write).size();
        device.playNextBuffer();
        device.playNextBuffer();
        QTimer::singleShot(50, [&] {
            writesWhileOpen = device.callsOf(audio::WaveOp::Write).size();
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        });
    });
    form->Info();

    EXPECT_TRUE(boxWasOpen);
    EXPECT_EQ(writesWhileOpen, writesBefore + 2);
    EXPECT_EQ(device.queuedCount(), 2u);
}

TEST_F(StreamThroughWindowTest, AFailedOpenIsReportedAndLeavesTheCaptionOn)
{
    showAndActivate();
    boxes.clear();
    device.failNextOpen();
    pressTest();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Wave Audio Device Error!"});
    EXPECT_EQ(control<QPushButton>("btn_noiseOnOff")->text(), "&Test_ON");
    EXPECT_EQ(device.openHandleCount(), 0u);
}

TEST_F(StreamThroughWindowTest, ADeviceLostWhilePlayingIsReportedOnceAndTwoPressesPlayAgain)
{
    showAndActivate();
    auto* button = control<QPushButton>("btn_noiseOnOff");
    pressTest();
    deliverPosted();
    playOne();
    playOne();
    boxes.clear();

    // Both queued buffers come back at once, as from a server that went away.
    device.loseDevice(audio::LostQueue::HandedBack);
    deliverPosted();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Wave Audio Device Error!"});
    EXPECT_EQ(button->text(), "&Test_ON");
    EXPECT_EQ(noiseut1::state().stream.hWaveOut, audio::NULL_HWAVEOUT);
    EXPECT_EQ(device.openHandleCount(), 0u);

    const std::size_t opens = device.callsOf(audio::WaveOp::Open).size();
    pressTest();
    EXPECT_EQ(button->text(), "&Test_OFF");
    EXPECT_EQ(device.callsOf(audio::WaveOp::Open).size(), opens);

    device.restoreDevice();
    pressTest();
    deliverPosted();
    EXPECT_EQ(button->text(), "&Test_ON");
    ASSERT_EQ(device.queuedCount(), 2u);
    const std::size_t played = device.playedFrames();
    playOne();
    playOne();
    EXPECT_EQ(device.playedFrames(), played + 2 * synth::FRAMES_PER_BUFFER);
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
} // namespace sonivex::ui::testing
