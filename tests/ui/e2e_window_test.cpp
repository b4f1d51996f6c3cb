// The window against the test PulseAudio server (tests/servers/with-test-server.sh): shown,
// its device check answered, Test pressed; the null sink's monitor must
// receive the noise sequence from its first sample, every frame exactly.
// Skipped unless the run provides a test server.
#include "frame_check.h"
#include "monitor_recorder.h"
#include "qt_printers.h"
#include "test_server.h"

#include "audio/pulse/backend.h"
#include "audio/wave.h"
#include "synth/synth.h"
#include "ui/message_box.h"
#include "ui/noiseut1.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sonivex::ui {
namespace {

// Sound heard before Test is pressed again: more than the unbroken stretch
// checked below. The deadline is generous for a loaded machine.
constexpr std::size_t HEARD_FRAMES = synth::SAMPLE_RATE_HZ * 2;
constexpr int HEARD_WITHIN_MS = 10'000;
// Unscaled: the server then passes the samples through bit for bit.
constexpr std::uint32_t FULL_VOLUME = 0xFFFFFFFF;
// Enough of the sequence to cover the recording.
constexpr int EXPECTED_BUFFERS = 40;

std::vector<std::uint8_t> noiseFromStart()
{
    synth::Generator g;
    std::vector<std::uint8_t> bytes(synth::BUFFER_BYTES * EXPECTED_BUFFERS);
    for (int i = 0; i < EXPECTED_BUFFERS; ++i)
        synth::FillBuffer(g, synth::checksFor(synth::Signal::Noise), bytes.data() + i * synth::BUFFER_BYTES);
    return bytes;
}

TEST(WindowOnPulse, TestPlaysTheNoiseSequenceFromItsFirstSampleOnTheSinkMonitor)
{
    if (!audio::testing::testServerAvailable())
        GTEST_SKIP() << "no test server (tests/servers/with-test-server.sh)";

    audio::PulseWaveBackend backend;
    audio::ScopedWaveBackend installed(backend);
    std::vector<std::string> boxes;
    ScopedBoxAnswerer answerer([&boxes](const BoxRequest& r) {
        boxes.push_back(r.text);
        return RESULT_OK;
    });
    int choosers = 0;
    audio::setFormatChooser([&choosers](audio::FormatChoose*) {
        ++choosers;
        return audio::MMSYSERR_NOERROR;
    });

    auto form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(QTest::qWaitFor([&choosers] { return choosers == 1; }, 5000)) << "the device check did not run";
    ASSERT_EQ(boxes.size(), 1u) << "expected only the format notice, got: " << boxes.front();
    audio::waveOutSetVolume(0, FULL_VOLUME);

    audio::testing::MonitorRecorder recorder(audio::testing::testServerAddress(),
                                             std::string(audio::testing::TEST_SINK_MONITOR));
    ASSERT_TRUE(recorder.start()) << "parec did not start or the monitor sends nothing";

    auto* test = form->findChild<QPushButton*>("btn_noiseOnOff");
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(test->text(), "&Test_ON");
    // The window handles its notifications while it waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.soundFrames() >= HEARD_FRAMES; }, HEARD_WITHIN_MS))
        << "the monitor heard " << recorder.soundFrames() << " frames of sound";
    audio::OutputPath path;
    EXPECT_EQ(backend.getOutputPath(noiseut1::state().stream.hWaveOut, &path), audio::MMSYSERR_NOERROR);
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return noiseut1::state().stream.hWaveOut == audio::NULL_HWAVEOUT; }, 3000))
        << "the stream did not close";
    recorder.stop();

    // From its first sound the recording is the sequence, to the end of what
    // was played: nothing lost, repeated or changed, and at least 1.5 s of it.
    const audio::testing::FrameCheck c =
        audio::testing::checkFrames(recorder.frames(), audio::testing::framesOf(noiseFromStart()));
    ASSERT_TRUE(c.aligned) << "the monitor heard nothing in " << recorder.frameCount() << " frames";
    EXPECT_EQ(audio::testing::whyNotHeardExactly(c, path.underruns, audio::testing::testServerIsPipeWire()), "");
    EXPECT_GE(c.writtenReached, synth::SAMPLE_RATE_HZ * 3 / 2) << "the sequence broke off early";

    form.reset();
    audio::setFormatChooser(nullptr);
}

} // namespace
} // namespace sonivex::ui
