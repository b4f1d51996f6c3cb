// The waveOut* entry points, the fixed format, the formats a backend plays
// and the format chooser hook.
#include "message_queue.h"
#include "virtual_device.h"

#include "audio/wave.h"
#include "audio/wave_contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;

// Tests the thin layer between the waveOut* functions and an exchangeable backend: what the calls
// answer with and without one, that arguments arrive unchanged and in order, and which formats
// count as playable. The second half follows the format chooser, from the record it is handed to
// the device rate that its answer makes the backend ask for. Backend and chooser are set through
// free functions and outlast a test, so each test installs what it needs and the fixture removes
// both afterwards.
class WaveLayer : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The tests install devices and lambdas that live in, or refer to, their own locals; left
        // in place, these would dangle in the next test.
        setWaveBackend(nullptr);
        setFormatChooser(nullptr);
    }
};

TEST_F(WaveLayer, WithoutBackendThereIsNoDeviceAndEveryCallFails)
{
    setWaveBackend(nullptr);
    QueueWindow win;
    HWAVEOUT h = NULL_HWAVEOUT;
    std::uint32_t v = 0;
    const WaveFormatEx f = fixedPcmFormat();
    WaveHdr hdr{};
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_NE(waveOutGetVolume(0, &v), MMSYSERR_NOERROR);
    EXPECT_NE(waveOutSetVolume(0, 0), MMSYSERR_NOERROR);
    // Calls without a handle need only fail; those with one must name the handle as the reason,
    // whatever its value.
    EXPECT_NE(waveOutOpen(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPrepareHeader(1, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(1, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(1), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(1), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutUnprepareHeader(1, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    // A failed open must not post an open notification.
    EXPECT_EQ(win.size(), 0u);
}

TEST_F(WaveLayer, EveryCallReachesTheBackendWithItsArguments)
{
    VirtualWaveDevice dev(2);
    setWaveBackend(&dev);
    QueueWindow win;
    std::vector<char> data(64);
    WaveHdr hdr{};
    hdr.lpData = data.data();
    hdr.dwBufferLength = static_cast<std::uint32_t>(data.size());
    const WaveFormatEx f = fixedPcmFormat();
    HWAVEOUT h = NULL_HWAVEOUT;
    std::uint32_t v = 0;

    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    // Four different bytes, so a swapped channel or a shortened value would show.
    EXPECT_EQ(waveOutSetVolume(1, 0x01020304), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetVolume(1, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x01020304u);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // The handle ended with the close, so the device refuses the call; it must still arrive there
    // and be logged as the ninth.
    EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);

    const std::vector<WaveOp> expected{WaveOp::GetNumDevs, WaveOp::SetVolume, WaveOp::GetVolume,
                                       WaveOp::Open,       WaveOp::Prepare,   WaveOp::Write,
                                       WaveOp::Reset,      WaveOp::Close,     WaveOp::Unprepare};
    // Fatal on a mismatch, because the loop and the lines below index the log by position.
    ASSERT_EQ(dev.calls().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dev.calls()[i].op, expected[i]) << waveOpName(dev.calls()[i].op);
    EXPECT_EQ(dev.calls()[1].deviceId, 1u);
    EXPECT_EQ(dev.calls()[5].hdr, &hdr);
    // The done comes from the reset, which hands back the buffer just written.
    EXPECT_EQ(win.size(), 3u) << "open, done, close";
}

TEST_F(WaveLayer, FixedFormatIsPcm44100Stereo16InItsEighteenBytes)
{
    const WaveFormatEx f = fixedPcmFormat();
    // Compared as raw bytes, so field order, padding and the low byte first are checked along with
    // the values. The byte rate is 44,100 * 4 = 176,400 = 0x0002B110, stored as 10 B1 02 00.
    const std::uint8_t expected[18] = {
        0x01, 0x00,             // PCM
        0x02, 0x00,             // two channels
        0x44, 0xAC, 0x00, 0x00, // 44,100 Hz
        0x10, 0xB1, 0x02, 0x00, // 176,400 bytes per second
        0x04, 0x00,             // four bytes per frame
        0x10, 0x00,             // 16 bits
        0x00, 0x00,             // no extra bytes
    };
    EXPECT_EQ(std::memcmp(&f, expected, sizeof expected), 0);
}

// What every backend plays: 16-bit stereo PCM at any rate a server takes,
// with the derived fields agreeing; the chooser may offer more.
TEST_F(WaveLayer, PlayableFormatsAreSixteenBitStereoPcmWithConsistentFields)
{
    for (const std::uint32_t rate : {1u, 8'000u, 44'100u, 48'000u, MAX_SAMPLE_RATE_HZ})
        EXPECT_TRUE(isPlayableFormat(pcmFormat(rate, 16, 2))) << rate;

    // Changes one field of a good format and leaves the rest, so the derived fields no longer
    // agree: a block align of 3, for instance, where 2 channels of 2 bytes need 4.
    auto with = [](auto change) {
        WaveFormatEx f = fixedPcmFormat();
        change(f);
        return f;
    };
    const std::pair<const char*, WaveFormatEx> refused[] = {
        {"not PCM", with([](WaveFormatEx& f) { f.wFormatTag = 3; })},
        {"8-bit", pcmFormat(44'100, 8, 2)},
        {"24-bit", pcmFormat(44'100, 24, 2)},
        {"mono", pcmFormat(44'100, 16, 1)},
        {"block align of 3", with([](WaveFormatEx& f) { f.nBlockAlign = 3; })},
        {"byte rate that disagrees", with([](WaveFormatEx& f) { f.nAvgBytesPerSec = 1; })},
        {"no rate", pcmFormat(0, 16, 2)},
        {"beyond the server's rates", pcmFormat(MAX_SAMPLE_RATE_HZ + 1, 16, 2)},
    };
    for (const auto& [name, format] : refused)
        EXPECT_FALSE(isPlayableFormat(format)) << name;
}

TEST_F(WaveLayer, FormatChooserHookGetsTheRecordAndItsResultIsReturned)
{
    WaveFormatEx wfx = fixedPcmFormat();
    FormatChoose fc{};
    fc.pwfx = &wfx;
    fc.cbwfx = sizeof wfx;
    EXPECT_NE(acmFormatChoose(&fc), MMSYSERR_NOERROR) << "no dialog installed";

    FormatChoose* seen = nullptr;
    setFormatChooser([&](FormatChoose* p) {
        seen = p;
        // The chooser writes straight into the caller's format, and the new rate stays there
        // although the answer is a cancel.
        p->pwfx->nSamplesPerSec = 48'000;
        return ACMERR_CANCELED;
    });
    EXPECT_EQ(acmFormatChoose(&fc), ACMERR_CANCELED);
    EXPECT_EQ(seen, &fc);
    EXPECT_EQ(wfx.nSamplesPerSec, 48'000u);

    // The one check of the record: no chooser sees one without room for a format.
    fc.cbwfx = sizeof wfx - 1;
    // Cleared so that a call of the chooser in either check below would be noticed.
    seen = nullptr;
    EXPECT_EQ(acmFormatChoose(&fc), MMSYSERR_INVALPARAM) << "record too small to write into";
    // Made large enough again, which leaves the null pointer as the only reason to refuse.
    fc.cbwfx = sizeof wfx;
    fc.pwfx = nullptr;
    EXPECT_EQ(acmFormatChoose(&fc), MMSYSERR_INVALPARAM) << "no record";
    EXPECT_EQ(seen, nullptr);
}

// A confirmed format's rate becomes the device rate the backend's streams
// ask for; a cancel or a failed chooser asks for none, even after an
// earlier confirm.
TEST_F(WaveLayer, AConfirmedRateIsTheDeviceRateAskedForAndNothingElseIs)
{
    VirtualWaveDevice device;
    setWaveBackend(&device);
    WaveFormatEx wfx = fixedPcmFormat();
    FormatChoose fc{};
    fc.pwfx = &wfx;
    fc.cbwfx = sizeof wfx;
    struct Step {
        const char* name;
        std::uint32_t pickedRateHz;
        MMRESULT answer;
        std::uint32_t askedRateHz;
    };
    // The order matters: the cancel follows a confirmed 48,000 Hz, so 0 shows that the earlier
    // rate was dropped, and the next row that a later confirm works again.
    const Step steps[] = {
        {"confirmed 44,100 Hz", 44'100, MMSYSERR_NOERROR, 44'100},
        {"confirmed another rate", 48'000, MMSYSERR_NOERROR, 48'000},
        {"cancelled after a confirm", 44'100, ACMERR_CANCELED, 0},
        {"confirmed again", 44'100, MMSYSERR_NOERROR, 44'100},
        {"the chooser failed", 44'100, MMSYSERR_NOMEM, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        setFormatChooser([&](FormatChoose* p) {
            // Written whatever the answer, so a rate taken from the record without a look at the
            // answer would show in the cancelled and failed rows.
            p->pwfx->nSamplesPerSec = step.pickedRateHz;
            return step.answer;
        });
        EXPECT_EQ(acmFormatChoose(&fc), step.answer);
        EXPECT_EQ(device.requestedRateHz(), step.askedRateHz);
    }
    setFormatChooser(nullptr);
    // Sets a rate directly, so that the 0 expected below can only come from the failed call and
    // not from the last step.
    device.requestDeviceRate(44'100);
    EXPECT_NE(acmFormatChoose(&fc), MMSYSERR_NOERROR);
    EXPECT_EQ(device.requestedRateHz(), 0u) << "no chooser installed: nothing confirmed";
}

} // namespace
} // namespace sonivex::audio
