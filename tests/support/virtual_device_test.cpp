// The wave-output contract as the virtual device keeps it: notifications and
// their order, refusal of closed handles, close while queued, reset, faults.
#include "message_queue.h"
#include "virtual_device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

namespace sonivex::audio {
namespace {

constexpr std::size_t FRAME_BYTES = 4;
constexpr std::size_t BUFFER_FRAMES = 4096;
constexpr std::size_t BUFFER_SIZE = BUFFER_FRAMES * FRAME_BYTES;
constexpr std::uint32_t HDR_SIZE = sizeof(WaveHdr);

// A header with its own buffer, filled with a pattern unique to `seed` so
// that a recording shows which buffer played where.
struct Buffer {
    explicit Buffer(std::uint8_t seed) : data(BUFFER_SIZE)
    {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(seed * 31 + i * 7 + (i >> 8));
        hdr.lpData = data.data();
        hdr.dwBufferLength = static_cast<std::uint32_t>(data.size());
    }
    std::vector<char> data;
    WaveHdr hdr{};
};

std::uintptr_t addr(const WaveHdr& h)
{
    return reinterpret_cast<std::uintptr_t>(&h);
}

class VirtualDevice : public ::testing::Test {
protected:
    HWAVEOUT openDevice()
    {
        HWAVEOUT h = NULL_HWAVEOUT;
        const WaveFormatEx format = fixedPcmFormat();
        EXPECT_EQ(dev.open(&h, WAVE_MAPPER, &format, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        return h;
    }
    // Opens, takes MM_WOM_OPEN, prepares and writes every buffer given.
    HWAVEOUT startWith(std::initializer_list<Buffer*> buffers)
    {
        const HWAVEOUT h = openDevice();
        win.takeAll();
        for (Buffer* b : buffers)
            EXPECT_EQ(dev.prepareHeader(h, &b->hdr, HDR_SIZE), MMSYSERR_NOERROR);
        for (Buffer* b : buffers)
            EXPECT_EQ(dev.write(h, &b->hdr, HDR_SIZE), MMSYSERR_NOERROR);
        return h;
    }
    std::vector<std::uintptr_t> doneHeaders()
    {
        std::vector<std::uintptr_t> out;
        for (const Message& m : win.takeAll()) {
            EXPECT_EQ(m.msg, MM_WOM_DONE);
            out.push_back(m.lParam);
        }
        return out;
    }

    VirtualWaveDevice dev;
    QueueWindow win;
    Buffer a{1}, b{2}, c{3};
};

TEST_F(VirtualDevice, OneRunPostsOpenDonesAndCloseInOrderAndPlaysTheBytesWritten)
{
    const HWAVEOUT h = openDevice();
    EXPECT_NE(h, NULL_HWAVEOUT);
    dev.prepareHeader(h, &a.hdr, HDR_SIZE);
    dev.prepareHeader(h, &b.hdr, HDR_SIZE);
    dev.write(h, &a.hdr, HDR_SIZE);
    dev.write(h, &b.hdr, HDR_SIZE);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(dev.advance(2 * BUFFER_FRAMES), 2u);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(dev.close(h), MMSYSERR_NOERROR);

    const std::vector<Message> expected{
        {MM_WOM_OPEN, h, 0, 0},
        {MM_WOM_DONE, h, addr(a.hdr), 0},
        {MM_WOM_DONE, h, addr(b.hdr), 0},
        {MM_WOM_CLOSE, h, 0, 0},
    };
    const auto got = win.takeAll();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].msg, expected[i].msg) << i;
        EXPECT_EQ(got[i].wParam, expected[i].wParam) << i;
        EXPECT_EQ(got[i].lParam, expected[i].lParam) << i;
    }
    std::vector<std::uint8_t> both(a.data.begin(), a.data.end());
    both.insert(both.end(), b.data.begin(), b.data.end());
    EXPECT_EQ(dev.played(), both);
    EXPECT_EQ(dev.playedFrames(), 2 * BUFFER_FRAMES);
    EXPECT_EQ(dev.openHandleCount(), 0u);
}

// The clock may move in any steps: the recording is always the written bytes
// in order, and a buffer is handed back exactly when its last frame played.
TEST_F(VirtualDevice, AdvanceInAnyStepPlaysInWriteOrderAndHandsBackAtBufferEnds)
{
    for (std::size_t step : {std::size_t{1}, std::size_t{1000}, BUFFER_FRAMES - 1, BUFFER_FRAMES,
                             BUFFER_FRAMES + 1, 3 * BUFFER_FRAMES}) {
        SCOPED_TRACE(step);
        VirtualWaveDevice d;
        QueueWindow w;
        Buffer x{7}, y{8}, z{9};
        HWAVEOUT h = NULL_HWAVEOUT;
        const WaveFormatEx f = fixedPcmFormat();
        ASSERT_EQ(d.open(&h, WAVE_MAPPER, &f, &w, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        w.takeAll();
        std::vector<std::uint8_t> all;
        for (Buffer* buf : {&x, &y, &z}) {
            d.prepareHeader(h, &buf->hdr, HDR_SIZE);
            d.write(h, &buf->hdr, HDR_SIZE);
            all.insert(all.end(), buf->data.begin(), buf->data.end());
        }
        std::size_t frames = 0;
        std::vector<std::uintptr_t> done;
        while (d.queuedCount() > 0) {
            d.advance(step);
            frames = std::min(frames + step, 3 * BUFFER_FRAMES);
            for (const Message& m : w.takeAll())
                done.push_back(m.lParam);
            ASSERT_EQ(d.played().size(), frames * FRAME_BYTES);
            ASSERT_TRUE(std::equal(d.played().begin(), d.played().end(), all.begin()));
            ASSERT_EQ(done.size(), frames / BUFFER_FRAMES);
        }
        EXPECT_EQ(done, (std::vector<std::uintptr_t>{addr(x.hdr), addr(y.hdr), addr(z.hdr)}));
    }
}

TEST_F(VirtualDevice, PlayNextBufferFinishesTheOldestBuffer)
{
    startWith({&a, &b});
    dev.advance(10);
    EXPECT_TRUE(dev.playNextBuffer());
    EXPECT_EQ(doneHeaders(), std::vector<std::uintptr_t>{addr(a.hdr)});
    EXPECT_EQ(dev.playedFrames(), BUFFER_FRAMES);
    EXPECT_TRUE(dev.playNextBuffer());
    EXPECT_FALSE(dev.playNextBuffer());
}

TEST_F(VirtualDevice, ResetHandsBackEveryQueuedHeaderInWriteOrderAndStopsPlaying)
{
    const HWAVEOUT h = startWith({&a, &b, &c});
    dev.advance(100);
    EXPECT_EQ(dev.reset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(doneHeaders(), (std::vector<std::uintptr_t>{addr(a.hdr), addr(b.hdr), addr(c.hdr)}));
    for (Buffer* buf : {&a, &b, &c})
        EXPECT_EQ(buf->hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(dev.queuedCount(), 0u);
    dev.advance(BUFFER_FRAMES);
    EXPECT_EQ(dev.playedFrames(), 100u);
    EXPECT_EQ(dev.reset(h), MMSYSERR_NOERROR) << "a reset with nothing queued is harmless";
    EXPECT_EQ(win.size(), 0u);
}

TEST_F(VirtualDevice, CloseWhileQueuedIsRefusedAndChangesNothing)
{
    const HWAVEOUT h = startWith({&a, &b});
    EXPECT_EQ(dev.close(h), WAVERR_STILLPLAYING);
    EXPECT_TRUE(dev.isOpen(h));
    EXPECT_EQ(win.size(), 0u);
    EXPECT_EQ(dev.advance(BUFFER_FRAMES), 1u) << "still plays after the refused close";

    dev.reset(h);
    EXPECT_EQ(dev.close(h), MMSYSERR_NOERROR);
    const auto msgs = win.takeAll();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].lParam, addr(a.hdr));
    EXPECT_EQ(msgs[1].lParam, addr(b.hdr));
    EXPECT_EQ(msgs.back().msg, MM_WOM_CLOSE) << "close is the last notification";
}

// Every call with a handle that is closed, or was never given out, is
// refused with MMSYSERR_INVALHANDLE and leaves header, device and window alone.
TEST_F(VirtualDevice, CallsWithAClosedOrUnknownHandleAreRefusedWithoutEffect)
{
    const HWAVEOUT closed = startWith({&a});
    dev.playNextBuffer();
    ASSERT_EQ(dev.close(closed), MMSYSERR_NOERROR);
    const HWAVEOUT live = startWith({});
    dev.prepareHeader(live, &b.hdr, HDR_SIZE);
    c.hdr.dwFlags = 0;

    using Call = std::function<MMRESULT(HWAVEOUT)>;
    const std::vector<std::pair<const char*, Call>> calls{
        {"prepare", [&](HWAVEOUT h) { return dev.prepareHeader(h, &c.hdr, HDR_SIZE); }},
        {"unprepare", [&](HWAVEOUT h) { return dev.unprepareHeader(h, &a.hdr, HDR_SIZE); }},
        {"write", [&](HWAVEOUT h) { return dev.write(h, &a.hdr, HDR_SIZE); }},
        {"write another's", [&](HWAVEOUT h) { return dev.write(h, &b.hdr, HDR_SIZE); }},
        {"reset", [&](HWAVEOUT h) { return dev.reset(h); }},
        {"close", [&](HWAVEOUT h) { return dev.close(h); }},
    };
    for (HWAVEOUT h : {closed, NULL_HWAVEOUT, live + 1, HWAVEOUT{0xFFFFFFFF}}) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(testing::Message() << name << " with handle " << h);
            const auto flagsBefore = std::array{a.hdr.dwFlags, b.hdr.dwFlags, c.hdr.dwFlags};
            EXPECT_EQ(call(h), MMSYSERR_INVALHANDLE);
            EXPECT_EQ((std::array{a.hdr.dwFlags, b.hdr.dwFlags, c.hdr.dwFlags}), flagsBefore);
            EXPECT_EQ(win.size(), 0u);
            EXPECT_EQ(dev.queuedCount(), 0u);
            EXPECT_TRUE(dev.isOpen(live));
            EXPECT_FALSE(dev.isOpen(closed));
        }
    }
    EXPECT_EQ(dev.playedFrames(), BUFFER_FRAMES);
}

TEST_F(VirtualDevice, HandlesAreNeverReused)
{
    std::vector<HWAVEOUT> seen;
    for (int i = 0; i < 5; ++i) {
        const HWAVEOUT h = openDevice();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0);
        seen.push_back(h);
        dev.close(h);
    }
    for (HWAVEOUT h : seen)
        EXPECT_EQ(dev.reset(h), MMSYSERR_INVALHANDLE);
}

TEST_F(VirtualDevice, HeaderStatesAreEnforced)
{
    const HWAVEOUT h = openDevice();
    EXPECT_EQ(dev.write(h, &a.hdr, HDR_SIZE), WAVERR_UNPREPARED);
    EXPECT_EQ(dev.queuedCount(), 0u);

    dev.prepareHeader(h, &a.hdr, HDR_SIZE);
    EXPECT_EQ(a.hdr.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(dev.write(h, &a.hdr, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(dev.write(h, &a.hdr, HDR_SIZE), WAVERR_STILLPLAYING) << "queued twice";
    EXPECT_EQ(dev.unprepareHeader(h, &a.hdr, HDR_SIZE), WAVERR_STILLPLAYING);
    EXPECT_EQ(dev.queuedCount(), 1u);

    dev.playNextBuffer();
    EXPECT_EQ(dev.unprepareHeader(h, &a.hdr, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(a.hdr.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(dev.prepareHeader(h, &a.hdr, HDR_SIZE - 1), MMSYSERR_INVALPARAM) << "short size";
}

TEST_F(VirtualDevice, OpenRefusesBadArgumentsAndPostsNothing)
{
    const WaveFormatEx pcm = fixedPcmFormat();
    WaveFormatEx notPcm = pcm;
    notPcm.wFormatTag = 2;
    HWAVEOUT h = NULL_HWAVEOUT;
    struct Case {
        const char* name;
        HWAVEOUT* handle;
        std::uint32_t device;
        const WaveFormatEx* format;
        CallbackWindow* window;
        std::uint32_t flags;
        MMRESULT expected;
    };
    const Case cases[] = {
        {"no handle slot", nullptr, WAVE_MAPPER, &pcm, &win, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"no format", &h, WAVE_MAPPER, nullptr, &win, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"no window", &h, WAVE_MAPPER, &pcm, nullptr, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"no window callback", &h, WAVE_MAPPER, &pcm, &win, 0, MMSYSERR_INVALPARAM},
        {"unknown device", &h, 1, &pcm, &win, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
        {"not PCM", &h, WAVE_MAPPER, &notPcm, &win, CALLBACK_WINDOW, WAVERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dev.open(c.handle, c.device, c.format, c.window, 0, c.flags), c.expected);
        EXPECT_EQ(h, NULL_HWAVEOUT);
        EXPECT_EQ(dev.openHandleCount(), 0u);
        EXPECT_EQ(win.size(), 0u);
    }
    EXPECT_EQ(dev.open(&h, 0, &pcm, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR) << "device 0 directly";
}

TEST_F(VirtualDevice, NoDeviceMeansCountZeroAndOpenFails)
{
    dev.setDeviceCount(0);
    EXPECT_EQ(dev.getNumDevs(), 0u);
    HWAVEOUT h = NULL_HWAVEOUT;
    const WaveFormatEx f = fixedPcmFormat();
    EXPECT_NE(dev.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    std::uint32_t v = 0;
    EXPECT_EQ(dev.getVolume(0, &v), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(win.size(), 0u);
}

TEST_F(VirtualDevice, VolumeStartsFullAndHoldsAnyValue)
{
    std::uint32_t v = 0;
    ASSERT_EQ(dev.getVolume(0, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    for (std::uint32_t set : {0u, 0xAFFFAFFFu, 0x0001FFFEu, 0xFFFF0000u}) {
        EXPECT_EQ(dev.setVolume(0, set), MMSYSERR_NOERROR);
        ASSERT_EQ(dev.getVolume(0, &v), MMSYSERR_NOERROR);
        EXPECT_EQ(v, set);
    }
    EXPECT_EQ(dev.setVolume(1, 0x1234), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(dev.volume(0), 0xFFFF0000u);
}

TEST_F(VirtualDevice, CallLogHoldsArgumentsAndResults)
{
    const HWAVEOUT h = openDevice();
    dev.setVolume(0, 0x12345678);
    dev.write(h, &a.hdr, HDR_SIZE);
    dev.close(h);
    dev.close(h);
    const auto& log = dev.calls();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].op, WaveOp::Open);
    EXPECT_EQ(log[0].handle, h);
    EXPECT_EQ(log[0].deviceId, WAVE_MAPPER);
    EXPECT_EQ(log[1].op, WaveOp::SetVolume);
    EXPECT_EQ(log[1].volume, 0x12345678u);
    EXPECT_EQ(log[2].op, WaveOp::Write);
    EXPECT_EQ(log[2].hdr, &a.hdr);
    EXPECT_EQ(log[2].size, HDR_SIZE);
    EXPECT_EQ(log[2].result, WAVERR_UNPREPARED);
    EXPECT_EQ(log[3].result, MMSYSERR_NOERROR);
    EXPECT_EQ(log[4].result, MMSYSERR_INVALHANDLE);
    EXPECT_EQ(dev.callsOf(WaveOp::Close).size(), 2u);
    EXPECT_EQ(dev.lastOpenFormat()->nSamplesPerSec, 44'100u);
}

TEST_F(VirtualDevice, SeesABufferChangedWhileQueued)
{
    startWith({&a});
    dev.advance(1);
    a.data[0] ^= 1; // already played: not counted
    a.data[100] ^= 1;
    a.data[101] ^= 1;
    dev.playNextBuffer();
    EXPECT_EQ(dev.bytesChangedWhileQueued(), 2u);
}

TEST_F(VirtualDevice, InjectedOpenFailurePostsNothingAndIsUsedOnce)
{
    dev.failNextOpen(MMSYSERR_NOMEM);
    HWAVEOUT h = NULL_HWAVEOUT;
    const WaveFormatEx f = fixedPcmFormat();
    EXPECT_EQ(dev.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOMEM);
    EXPECT_EQ(h, NULL_HWAVEOUT);
    EXPECT_EQ(win.size(), 0u);
    EXPECT_EQ(dev.openHandleCount(), 0u);
    EXPECT_EQ(dev.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
}

TEST_F(VirtualDevice, InjectedWriteFailureRefusesOnlyThatWrite)
{
    const HWAVEOUT h = startWith({&a});
    dev.prepareHeader(h, &b.hdr, HDR_SIZE);
    dev.prepareHeader(h, &c.hdr, HDR_SIZE);
    dev.failWrite(2, MMSYSERR_ERROR);
    EXPECT_EQ(dev.write(h, &b.hdr, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(dev.write(h, &c.hdr, HDR_SIZE), MMSYSERR_ERROR);
    EXPECT_EQ(c.hdr.dwFlags, WHDR_PREPARED) << "a refused header is not queued";
    EXPECT_EQ(dev.queuedCount(), 2u);
    EXPECT_EQ(dev.write(h, &c.hdr, HDR_SIZE), MMSYSERR_NOERROR);
}

TEST_F(VirtualDevice, LostDeviceHandsBackQueueWhenAskedAndStillLetsTheStreamShutDown)
{
    for (LostQueue mode : {LostQueue::HandedBack, LostQueue::Kept}) {
        SCOPED_TRACE(mode == LostQueue::HandedBack ? "handed back" : "kept");
        VirtualWaveDevice d;
        QueueWindow w;
        Buffer x{4}, y{5};
        HWAVEOUT h = NULL_HWAVEOUT;
        const WaveFormatEx f = fixedPcmFormat();
        d.open(&h, WAVE_MAPPER, &f, &w, 0, CALLBACK_WINDOW);
        w.takeAll();
        for (Buffer* buf : {&x, &y}) {
            d.prepareHeader(h, &buf->hdr, HDR_SIZE);
            d.write(h, &buf->hdr, HDR_SIZE);
        }
        d.advance(10);
        d.loseDevice(mode);

        EXPECT_EQ(d.getNumDevs(), 0u);
        const std::size_t backAtLoss = w.size();
        EXPECT_EQ(backAtLoss, mode == LostQueue::HandedBack ? 2u : 0u);
        EXPECT_EQ(d.advance(2 * BUFFER_FRAMES), 0u);
        EXPECT_EQ(d.playedFrames(), 10u) << "nothing plays after the loss";
        EXPECT_EQ(d.write(h, &x.hdr, HDR_SIZE), mode == LostQueue::HandedBack ? MMSYSERR_NODRIVER
                                                                             : WAVERR_STILLPLAYING);
        EXPECT_EQ(d.reset(h), MMSYSERR_NOERROR);
        EXPECT_EQ(d.close(h), MMSYSERR_NOERROR);
        const auto msgs = w.takeAll();
        ASSERT_EQ(msgs.size(), 3u);
        EXPECT_EQ(msgs[0].lParam, addr(x.hdr));
        EXPECT_EQ(msgs[1].lParam, addr(y.hdr));
        EXPECT_EQ(msgs[2].msg, MM_WOM_CLOSE);

        HWAVEOUT again = NULL_HWAVEOUT;
        EXPECT_EQ(d.open(&again, WAVE_MAPPER, &f, &w, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
        d.restoreDevice();
        ASSERT_EQ(d.open(&again, WAVE_MAPPER, &f, &w, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        EXPECT_EQ(d.write(again, &x.hdr, HDR_SIZE), MMSYSERR_NOERROR);
        EXPECT_EQ(d.advance(BUFFER_FRAMES), 1u) << "plays again after the device is back";
    }
}

// A window that handles each message as it is posted, as a modal loop could,
// and calls back into the device from inside the notification.
class ReentrantWindow : public CallbackWindow {
public:
    std::function<void(const Message&)> onMessage;
    void postMessage(const Message& m) override { onMessage(m); }
};

TEST_F(VirtualDevice, ToleratesCallsFromInsideItsOwnNotifications)
{
    ReentrantWindow rw;
    std::vector<std::uint32_t> seen;
    HWAVEOUT h = NULL_HWAVEOUT;
    std::vector<MMRESULT> closeResults;
    rw.onMessage = [&](const Message& m) {
        seen.push_back(m.msg);
        if (m.msg == MM_WOM_DONE)
            closeResults.push_back(dev.close(h));
    };
    const WaveFormatEx f = fixedPcmFormat();
    ASSERT_EQ(dev.open(&h, WAVE_MAPPER, &f, &rw, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    for (Buffer* buf : {&a, &b}) {
        dev.prepareHeader(h, &buf->hdr, HDR_SIZE);
        dev.write(h, &buf->hdr, HDR_SIZE);
    }
    dev.reset(h);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE, MM_WOM_CLOSE}));
    EXPECT_EQ(closeResults, (std::vector<MMRESULT>{WAVERR_STILLPLAYING, MMSYSERR_NOERROR}))
        << "a header not yet handed back still counts as queued";
    EXPECT_FALSE(dev.isOpen(h));
}

} // namespace
} // namespace sonivex::audio
