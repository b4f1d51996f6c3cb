// What the virtual device does beyond the backends' contract (that is
// tests/audio/backend_contract_test.cpp): its clock, its record of calls and
// bytes, its volumes per device, injected faults, a lost device, and
// notifications handled inside the call that posts them.
#include "message_queue.h"
#include "patterned_buffer.h"
#include "virtual_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace sonivex::audio {
namespace {

constexpr std::size_t FRAME_BYTES = 4;
constexpr std::size_t BUFFER_FRAMES = 4096;
constexpr std::size_t BUFFER_SIZE = BUFFER_FRAMES * FRAME_BYTES;
constexpr std::uint32_t HDR_SIZE = sizeof(WaveHdr);

struct Buffer : testing::PatternedBuffer {
    explicit Buffer(std::uint8_t seed) : PatternedBuffer(seed, BUFFER_SIZE) {}
};
using testing::addr;

// Each test gets a fresh device with one output. win keeps the messages until they are taken, so
// nothing here reacts inside a device call unless a test supplies another window.
class VirtualDevice : public ::testing::Test {
protected:
    // Leaves MM_WOM_OPEN waiting in win; a test that goes on to count messages has to take it
    // first.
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
    // Empties win and expects nothing but MM_WOM_DONE in it, so pending open or close messages
    // must be taken before. The lParam of each message is the address of the header handed back.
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

// The clock may move in any steps: the recording is always the written bytes
// in order, and a buffer is handed back exactly when its last frame played.
TEST_F(VirtualDevice, AdvanceInAnyStepPlaysInWriteOrderAndHandsBackAtBufferEnds)
{
    // The steps cover a single frame, a size that does not divide the buffer, one frame either
    // side of a buffer's end, the exact end, and all three buffers in one go.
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
            // Capped at the 12,288 frames queued: with a step of 1,000 the thirteenth advance asks
            // for more than is left.
            frames = std::min(frames + step, 3 * BUFFER_FRAMES);
            for (const Message& m : w.takeAll())
                done.push_back(m.lParam);
            ASSERT_EQ(d.played().size(), frames * FRAME_BYTES);
            ASSERT_TRUE(std::equal(d.played().begin(), d.played().end(), all.begin()));
            // The division counts whole buffers only. With a step of 4,097 the totals are 4,097,
            // 8,194 and 12,288 frames, giving 1, 2 and 3 headers back.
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
    // The 10 frames played earlier are not repeated: playNextBuffer added the other 4,086, which
    // makes 4,096.
    EXPECT_EQ(dev.playedFrames(), BUFFER_FRAMES);
    EXPECT_TRUE(dev.playNextBuffer());
    EXPECT_FALSE(dev.playNextBuffer());
}

TEST_F(VirtualDevice, ResetStopsThePlayingWhereItIs)
{
    const HWAVEOUT h = startWith({&a, &b, &c});
    dev.advance(100);
    EXPECT_EQ(dev.reset(h), MMSYSERR_NOERROR);
    // All three come back, the partly played one as well as the two that never started.
    EXPECT_EQ(doneHeaders().size(), 3u);
    EXPECT_EQ(dev.queuedCount(), 0u);
    dev.advance(BUFFER_FRAMES);
    // The frames skipped by the reset are lost: the queue is empty, so the second advance adds
    // nothing to the first 100.
    EXPECT_EQ(dev.playedFrames(), 100u);
}

// Each device keeps a volume of its own; with no device there is none.
TEST_F(VirtualDevice, VolumesAreKeptPerDevice)
{
    VirtualWaveDevice two(2);
    EXPECT_EQ(two.setVolume(1, 0x12341234), MMSYSERR_NOERROR);
    EXPECT_EQ(two.volume(0), VirtualWaveDevice::FULL_VOLUME);
    EXPECT_EQ(two.volume(1), 0x12341234u);
    // With no device left, device 0's volume is still held, as the real
    // backend holds its own; the others go.
    two.setDeviceCount(0);
    std::uint32_t v = 0;
    EXPECT_EQ(two.setVolume(0, 0x11991199), MMSYSERR_NOERROR);
    // With a count of 0 only entry 0 remains, so device 1 is refused while device 0 was still
    // accepted above.
    EXPECT_EQ(two.getVolume(1, &v), MMSYSERR_BADDEVICEID);
    two.setDeviceCount(2);
    EXPECT_EQ(two.volume(0), 0x11991199u) << "the device that came back forgot the level";
    // Entry 1 was dropped at count 0 and made anew, so the level set earlier is gone.
    EXPECT_EQ(two.volume(1), VirtualWaveDevice::FULL_VOLUME);
}

TEST_F(VirtualDevice, CallLogHoldsArgumentsAndResults)
{
    const HWAVEOUT h = openDevice();
    dev.setVolume(0, 0x12345678);
    // The buffer was never prepared, so this write is refused but still recorded. As nothing was
    // queued, the first close below succeeds and the second finds no such handle.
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
    // Plays bytes 0 to 3, so the change to byte 0 comes too late to be compared, while bytes 100
    // and 101 are still to be played.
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
    // Counted from here, not from the start: startWith already wrote a, so b is the first write
    // and c the second.
    dev.failWrite(2, MMSYSERR_ERROR);
    EXPECT_EQ(dev.write(h, &b.hdr, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(dev.write(h, &c.hdr, HDR_SIZE), MMSYSERR_ERROR);
    EXPECT_EQ(c.hdr.dwFlags, WHDR_PREPARED) << "a refused header is not queued";
    EXPECT_EQ(dev.queuedCount(), 2u);
    // The same header goes through without being prepared again, and the fault was used up by the
    // write before.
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
        // Taken before the reset below, which in the Kept case posts the two MM_WOM_DONE itself.
        const std::size_t backAtLoss = w.size();
        EXPECT_EQ(backAtLoss, mode == LostQueue::HandedBack ? 2u : 0u);
        EXPECT_EQ(d.advance(2 * BUFFER_FRAMES), 0u);
        EXPECT_EQ(d.playedFrames(), 10u) << "nothing plays after the loss";
        // A header handed back passes the argument checks and then meets the lost device; one
        // still queued fails those checks first, so the loss is not reached.
        EXPECT_EQ(d.write(h, &x.hdr, HDR_SIZE), mode == LostQueue::HandedBack ? MMSYSERR_NODRIVER
                                                                             : WAVERR_STILLPLAYING);
        EXPECT_EQ(d.reset(h), MMSYSERR_NOERROR);
        EXPECT_EQ(d.close(h), MMSYSERR_NOERROR);
        const auto msgs = w.takeAll();
        // Both modes end with two MM_WOM_DONE and one MM_WOM_CLOSE; they differ only in whether
        // the loss or the reset posted the first two.
        ASSERT_EQ(msgs.size(), 3u);
        EXPECT_EQ(msgs[0].lParam, addr(x.hdr));
        EXPECT_EQ(msgs[1].lParam, addr(y.hdr));
        EXPECT_EQ(msgs[2].msg, MM_WOM_CLOSE);

        HWAVEOUT again = NULL_HWAVEOUT;
        EXPECT_EQ(d.open(&again, WAVE_MAPPER, &f, &w, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
        d.restoreDevice();
        ASSERT_EQ(d.open(&again, WAVE_MAPPER, &f, &w, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        // x was never unprepared, so it can be written to the new handle as it is.
        EXPECT_EQ(d.write(again, &x.hdr, HDR_SIZE), MMSYSERR_NOERROR);
        // x starts from its first frame again, though 10 frames of it played before the loss, so a
        // full buffer's worth is needed to finish it.
        EXPECT_EQ(d.advance(BUFFER_FRAMES), 1u) << "plays again after the device is back";
    }
}

// A window that handles each message as it is posted, as a modal loop could,
// and calls back into the device from inside the notification.
class ReentrantWindow : public CallbackWindow {
public:
    // Must be set before the window is given to open, which posts MM_WOM_OPEN at once; calling an
    // empty std::function throws.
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
        // Limited to MM_WOM_DONE because a successful close posts MM_WOM_CLOSE, which enters this
        // handler again from inside the close.
        if (m.msg == MM_WOM_DONE)
            closeResults.push_back(dev.close(h));
    };
    const WaveFormatEx f = fixedPcmFormat();
    ASSERT_EQ(dev.open(&h, WAVE_MAPPER, &f, &rw, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    for (Buffer* buf : {&a, &b}) {
        dev.prepareHeader(h, &buf->hdr, HDR_SIZE);
        dev.write(h, &buf->hdr, HDR_SIZE);
    }
    // Handing back a leaves b queued, so the close from inside is refused. Handing back b empties
    // the queue, the close succeeds and posts MM_WOM_CLOSE, and the reset then finds the handle
    // gone and stops.
    dev.reset(h);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE, MM_WOM_CLOSE}));
    EXPECT_EQ(closeResults, (std::vector<MMRESULT>{WAVERR_STILLPLAYING, MMSYSERR_NOERROR}))
        << "a header not yet handed back still counts as queued";
    EXPECT_FALSE(dev.isOpen(h));
}

} // namespace
} // namespace sonivex::audio
