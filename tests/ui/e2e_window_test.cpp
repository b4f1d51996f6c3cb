// The window against the test PulseAudio server (tools/test-pulse.sh): shown,
// its device check answered, Test pressed; the null sink's monitor must
// receive the noise sequence from its first sample, without a gap. Skipped
// unless SONIVEX_TEST_PULSE is set.
#include "qt_printers.h"

#include "audio/pulse_backend.h"
#include "audio/wave.h"
#include "synth/synth.h"
#include "ui/message_box.h"
#include "ui/noiseut1.h"

#include <QByteArray>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace sonivex::ui {
namespace {

constexpr int RECORD_MS = 2000;
// Unscaled: the server then passes the samples through bit for bit.
constexpr std::uint32_t FULL_VOLUME = 0xFFFFFFFF;
constexpr std::size_t FRAME_BYTES = synth::BYTES_PER_FRAME;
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

// Where the first sound in the recording starts, in bytes; none if silent.
std::optional<std::size_t> firstSound(const QByteArray& recorded)
{
    static const char silence[FRAME_BYTES] = {};
    for (std::size_t at = 0; at + FRAME_BYTES <= static_cast<std::size_t>(recorded.size()); at += FRAME_BYTES)
        if (std::memcmp(recorded.constData() + at, silence, FRAME_BYTES) != 0)
            return at;
    return std::nullopt;
}

TEST(WindowOnPulse, TestPlaysTheNoiseSequenceFromItsFirstSampleOnTheSinkMonitor)
{
    if (qEnvironmentVariableIsEmpty("SONIVEX_TEST_PULSE"))
        GTEST_SKIP() << "no test PulseAudio server (tools/test-pulse.sh)";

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

    QProcess parec;
    parec.start("parec", {"--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20",
                          "--device=nullsink.monitor"});
    ASSERT_TRUE(parec.waitForStarted(5000)) << "parec did not start";
    QTest::qWait(300);

    auto* test = form->findChild<QPushButton*>("btn_noiseOnOff");
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(test->text(), "&Test_ON");
    QTest::qWait(RECORD_MS);
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([] { return noiseut1::state().stream.hWaveOut == audio::NULL_HWAVEOUT; }, 3000))
        << "the stream did not close";
    parec.terminate();
    parec.waitForFinished(3000);
    const QByteArray recorded = parec.readAllStandardOutput();

    const auto start = firstSound(recorded);
    ASSERT_TRUE(start.has_value()) << "the monitor heard nothing in " << recorded.size() << " bytes";
    const std::vector<std::uint8_t> expected = noiseFromStart();
    // From its first sound the recording is the sequence, to the end of what
    // was played; at least 1.5 s of it must have come through unbroken.
    std::size_t same = 0;
    while (*start + same < static_cast<std::size_t>(recorded.size()) && same < expected.size() &&
           static_cast<std::uint8_t>(recorded[static_cast<qsizetype>(*start + same)]) == expected[same])
        ++same;
    const std::size_t minimum = synth::SAMPLE_RATE_HZ * FRAME_BYTES * 3 / 2;
    EXPECT_GE(same, minimum) << "the sequence broke off after " << same / FRAME_BYTES << " frames";

    form.reset();
    audio::setFormatChooser(nullptr);
}

} // namespace
} // namespace sonivex::ui
