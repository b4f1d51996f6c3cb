// One run of the stream on the virtual device: the calls it makes and their
// order, what it passes on, and the samples the device plays.
#include "stream_fixture.h"

#include <cstring>

namespace sonivex::audio::testing {
namespace {

using synth::Signal;

constexpr std::size_t FRAMES_PER_BUFFER = synth::FRAMES_PER_BUFFER;
constexpr std::size_t BYTES_PER_FRAME = synth::BYTES_PER_FRAME;

class StreamRun : public StreamTest {
protected:
    // Device calls and fills merged in the order they happened; a header or
    // buffer is named 1 or 2 after the block it is.
    std::vector<std::string> timeline() const
    {
        std::vector<std::string> out;
        std::size_t fill = 0;
        // A fill is stored with the number of device calls made before it, so it belongs ahead of
        // the call with that index. After Open, Prepare 1 and Prepare 2 the first fill is stored
        // with 3 and lands before call 3, Write 1. The loop runs one index past the last call to
        // catch fills that no call followed.
        for (std::size_t i = 0; i <= device.calls().size(); ++i) {
            for (; fill < fillAt_.size() && fillAt_[fill].first == i; ++fill)
                out.push_back("Fill " + fillAt_[fill].second);
            if (i == device.calls().size())
                break;
            const WaveCall& c = device.calls()[i];
            std::string s(waveOpName(c.op));
            // The blocks may be released by now, so the saved addresses are only compared, never
            // followed.
            if (c.hdr != nullptr)
                s += c.hdr == firstHdr_ ? " 1" : c.hdr == secondHdr_ ? " 2" : " ?";
            if (c.result != MMSYSERR_NOERROR)
                s += "!";
            out.push_back(s);
        }
        return out;
    }

    void recordTimeline()
    {
        // Install this before the first fill, or the timeline lacks it. The hook runs ahead of the
        // fill and compares with the stream's current buffer pointers.
        host.beforeFill = [this](const std::uint8_t* buffer) {
            const auto* b = reinterpret_cast<const char*>(buffer);
            fillAt_.emplace_back(device.calls().size(), b == stream->WaveBuf1 ? "1" : b == stream->WaveBuf2 ? "2" : "?");
        };
    }

    void noteHeaders()
    {
        // Call this after the press, which allocates the headers, and before MM_WOM_CLOSE is
        // handled, which sets the stream's pointers to null.
        firstHdr_ = stream->WaveHdr1;
        secondHdr_ = stream->WaveHdr2;
    }

private:
    std::vector<std::pair<std::size_t, std::string>> fillAt_;
    const WaveHdr* firstHdr_ = nullptr;
    const WaveHdr* secondHdr_ = nullptr;
};

TEST_F(StreamRun, CallsTheDeviceInTheOrderOfOneRun)
{
    recordTimeline();
    stream->noise_OnOff();
    noteHeaders();
    deliverAll();
    playBuffers(3);
    stream->noise_OnOff();
    // Buffer 2 ends after the stop. Its DONE is answered with a reset, which hands back buffer 1,
    // and a close. That second DONE then repeats both calls on a closed handle, so the refusals
    // are part of the expected order.
    ASSERT_TRUE(device.playNextBuffer());
    deliverAll();

    const std::vector<std::string> expected = {
        "Open",                                                   // press
        "Prepare 1", "Prepare 2", "Fill 1", "Write 1", "Fill 2", "Write 2", // MM_WOM_OPEN
        "Fill 1", "Write 1", "Fill 2", "Write 2", "Fill 1", "Write 1",     // three buffers played
        "Reset", "Close",                                         // first MM_WOM_DONE after the stop
        "Reset!", "Close!",                                       // the one the reset handed back
        "Unprepare 1!", "Unprepare 2!",                           // MM_WOM_CLOSE
    };
    EXPECT_EQ(timeline(), expected);
    EXPECT_EQ(host.testOnReports, (std::vector<bool>{true, false}));
    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(device.openHandleCount(), 0u);
}

TEST_F(StreamRun, TakesTheBlocksInOrderAndGivesThemBackInOrder)
{
    startStreaming();
    // A copy of the log, needed after the stop, when the stream's own pointers are null and can no
    // longer supply the addresses.
    const auto requested = heapLog.requests();
    ASSERT_EQ(requested.size(), 4u);
    const std::size_t sizes[] = {sizeof(WaveHdr), sizeof(WaveHdr), BUFFER_BYTES, BUFFER_BYTES};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(requested[i].size, sizes[i]) << "block " << i;
    EXPECT_EQ(requested[0].address, stream->WaveHdr1);
    EXPECT_EQ(requested[1].address, stream->WaveHdr2);
    EXPECT_EQ(requested[2].address, stream->WaveBuf1);
    EXPECT_EQ(requested[3].address, stream->WaveBuf2);
    EXPECT_TRUE(heapLog.releases().empty()) << "nothing may go back while streaming";

    playBuffers(5);
    EXPECT_EQ(heapLog.requests().size(), 4u) << "nothing is allocated while streaming";

    stream->noise_OnOff();
    // One finished buffer is enough: its DONE resets and closes, and draining the window also
    // delivers MM_WOM_CLOSE, which releases the blocks.
    playBuffers(1);
    const std::vector<void*> inOrder = {requested[0].address, requested[1].address, requested[2].address,
                                        requested[3].address};
    EXPECT_EQ(heapLog.releases(), inOrder);
    EXPECT_EQ(stream->WaveHdr1, nullptr);
    EXPECT_EQ(stream->WaveBuf2, nullptr);
}

TEST_F(StreamRun, OpensTheMapperWithTheFixedFormatWhateverWasChosen)
{
    stream->PcmFormat = {WAVE_FORMAT_PCM, 1, 22'050, 44'100, 2, 16, 0}; // as a chooser may leave it
    stream->noise_OnOff();

    const auto opens = device.callsOf(WaveOp::Open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].deviceId, WAVE_MAPPER);
    const WaveFormatEx fixed = fixedPcmFormat();
    const auto opened = device.lastOpenFormat();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(std::memcmp(&*opened, &fixed, sizeof fixed), 0);
    // The literal values pin fixedPcmFormat itself, as the memcmp above only shows that the open
    // used it. Two channels of 16 bits make 4 bytes a frame, and 44,100 frames of 4 bytes make
    // 176,400 bytes a second.
    EXPECT_EQ(fixed.nSamplesPerSec, 44'100u);
    EXPECT_EQ(fixed.nChannels, 2);
    EXPECT_EQ(fixed.wBitsPerSample, 16);
    EXPECT_EQ(fixed.nAvgBytesPerSec, 176'400u);
    EXPECT_EQ(fixed.nBlockAlign, 4);
    // The device reports to the host's window, and to nothing else.
    EXPECT_EQ(waiting(), std::vector{MM_WOM_OPEN});
}

TEST_F(StreamRun, SetsEveryHeaderFieldBeforePreparing)
{
    startStreaming();
    for (auto [hdr, buf] : {std::pair{stream->WaveHdr1, stream->WaveBuf1}, std::pair{stream->WaveHdr2, stream->WaveBuf2}}) {
        EXPECT_EQ(hdr->lpData, buf);
        EXPECT_EQ(hdr->dwBufferLength, BUFFER_BYTES);
        EXPECT_EQ(hdr->dwBytesRecorded, 0u);
        EXPECT_EQ(hdr->dwUser, 0u);
        // Only the device's own flags: the block's old bytes were cleared.
        EXPECT_EQ(hdr->dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
        EXPECT_EQ(hdr->dwLoops, 1u);
        EXPECT_EQ(hdr->lpNext, nullptr);
        EXPECT_EQ(hdr->reserved, 0u);
    }
    for (const WaveCall& c : device.calls()) {
        if (c.op == WaveOp::Prepare || c.op == WaveOp::Write) {
            EXPECT_EQ(c.size, sizeof(WaveHdr));
        }
    }
}

TEST_F(StreamRun, RequeuesTheHeaderAsTheDeviceHandedItBack)
{
    startStreaming();
    ASSERT_TRUE(device.playNextBuffer());
    // Copied before delivery, because the refill queues the header again and its flags change.
    const WaveHdr handedBack = *stream->WaveHdr1;
    EXPECT_TRUE(handedBack.dwFlags & WHDR_DONE);
    deliverAll();
    EXPECT_EQ(stream->LastHdr, stream->WaveHdr1);
    EXPECT_EQ(stream->LastData, stream->WaveBuf1);
    const auto writes = device.callsOf(WaveOp::Write);
    // The last write is the third of the run: two at the start, then this refill of buffer 1.
    EXPECT_EQ(writes.back().hdr, stream->WaveHdr1);
    EXPECT_EQ(writes.back().handle, stream->hWaveOut);
}

TEST_F(StreamRun, PlaysConsecutiveFillsWithoutAGap)
{
    constexpr std::size_t buffers = 40;
    startStreaming();
    // Play in odd-sized steps so buffer ends fall inside a step.
    while (device.playedFrames() < buffers * FRAMES_PER_BUFFER) {
        device.advance(1'000);
        deliverAll();
    }
    const auto& played = device.played();
    // std::equal reads as many expected bytes as were played, and the last step may run past
    // buffer 40. Fewer than 40 buffers had finished before that step and two were queued, so two
    // spare buffers are enough.
    const auto expected = synthesize(Signal::Noise, buffers + 2);
    ASSERT_GE(played.size(), buffers * BUFFER_BYTES);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()))
        << "the device did not play the fills back to back";
}

TEST_F(StreamRun, SignalChangeLandsOnTheBufferAfterTheQueuedOne)
{
    startStreaming();
    playBuffers(3);
    // The click: buffer 4 plays now, buffer 5 is queued behind it.
    host.selectSignal(Signal::Imd8000_9000);
    // Six more make nine in all: buffers 4 and 5, filled with noise before the click, then four of
    // the new signal.
    playBuffers(6);

    const auto& played = device.played();
    const std::size_t boundary = 5 * BUFFER_BYTES;
    const auto noise = synthesize(Signal::Noise, 5);
    // Made by a fresh generator, so equality also proves that the stream restarted the phases at
    // the change.
    const auto imd = synthesize(Signal::Imd8000_9000, 4);
    ASSERT_EQ(played.size(), 9 * BUFFER_BYTES);
    EXPECT_TRUE(std::equal(noise.begin(), noise.end(), played.begin())) << "noise before the change";
    EXPECT_TRUE(std::equal(imd.begin(), imd.end(), played.begin() + boundary))
        << "the new signal must start at frame " << boundary / BYTES_PER_FRAME << " with its phases restarted";
}

TEST_F(StreamRun, NeverFillsABufferTheDeviceHolds)
{
    std::size_t intoQueued = 0;
    host.beforeFill = [&](const std::uint8_t* buffer) {
        // The device's own flag tells whether it still holds a header; the hook looks at it just
        // before the samples are written.
        for (const WaveHdr* hdr : {stream->WaveHdr1, stream->WaveHdr2})
            if (reinterpret_cast<const std::uint8_t*>(hdr->lpData) == buffer && (hdr->dwFlags & WHDR_INQUEUE))
                ++intoQueued;
    };
    startStreaming();
    playBuffers(4);
    stream->noise_OnOff(); // stop, then start again before the next notification
    // No notification falls between the two presses, so the stream never acts on the stop. The
    // device stays open and the buffers keep circulating.
    stream->noise_OnOff();
    playBuffers(4);
    EXPECT_EQ(intoQueued, 0u);
    // Two fills at the start and one for each of the eight buffers played.
    EXPECT_EQ(host.fills.size(), 10u);
}

TEST_F(StreamRun, RestartsWithNewBlocksAfterAStop)
{
    startStreaming();
    stream->noise_OnOff();
    playBuffers(1);
    deliverAll();
    ASSERT_EQ(stream->hWaveOut, NULL_HWAVEOUT);

    startStreaming();
    // Four blocks for each start; those of the first run are not used again.
    EXPECT_EQ(heapLog.requests().size(), 8u);
    EXPECT_EQ(device.callsOf(WaveOp::Open).size(), 2u);
    EXPECT_TRUE(host.failures.empty());
    playBuffers(2);
}

TEST_F(StreamRun, DestroyingWhileStreamingClosesTheDeviceBeforeTheBlocksGo)
{
    startStreaming();
    // No notification is delivered after this, so the destructor has to close the device and
    // release the blocks itself, without waiting for MM_WOM_CLOSE.
    stream.reset();
    EXPECT_EQ(device.openHandleCount(), 0u);
    EXPECT_EQ(heapLog.held(), 0u);
}

// Every message reaches the default handling exactly once, unchanged; the
// three wave messages only after the stream has acted on them.
struct Routed {
    const char* name;
    std::uint32_t msg;
    bool handledByStream;
};

void PrintTo(const Routed& r, std::ostream* os)
{
    *os << r.name;
}

class StreamRouting : public StreamTest, public ::testing::WithParamInterface<Routed> {};

TEST_P(StreamRouting, PassesEveryMessageOnOnce)
{
    const Routed& r = GetParam();
    startStreaming();
    stream->noise_OnOff(); // stopping, so DONE resets and CLOSE follows
    ASSERT_TRUE(device.playNextBuffer());
    // Taken out of the window so that the test can dispatch it by hand, either as the message
    // under test or as a step towards it.
    std::vector<Message> queued = host.window.takeAll(); // the DONE
    ASSERT_EQ(queued.size(), 1u);

    // The message under test, built so a wave message does real work.
    Message m = r.msg == MM_WOM_DONE ? queued[0] : Message{r.msg, 0x1234, 0x5678, 0x9ABC};
    if (r.msg == MM_WOM_DONE)
        m.result = 0x9ABC;
    else
        stream->Dispatch(queued[0]); // reset and close: CLOSE and one DONE now owed
    if (r.msg == MM_WOM_CLOSE) {
        // Drops the real MM_WOM_CLOSE and the DONE from the reset, so the message built here is
        // the only close the stream sees. It needs the stream's real handle in wParam to be
        // accepted.
        host.window.takeAll();
        m.wParam = stream->hWaveOut;
    }
    // Dispatch is given m itself, so the values to compare with are copied first.
    const Message sent = m;
    const std::size_t callsBefore = device.calls().size();
    const std::size_t heldBefore = heapLog.held();
    host.passedOn.clear();

    std::size_t callsAtPassOn = 0, heldAtPassOn = 0;
    host.onPassOn = [&](const Message& passed) {
        EXPECT_EQ(&passed, &m) << "the same record is passed on";
        callsAtPassOn = device.calls().size();
        heldAtPassOn = heapLog.held();
    };
    stream->Dispatch(m);

    ASSERT_EQ(host.passedOn.size(), 1u);
    const Message& passed = host.passedOn[0];
    EXPECT_EQ(passed.msg, sent.msg);
    EXPECT_EQ(passed.wParam, sent.wParam);
    EXPECT_EQ(passed.lParam, sent.lParam);
    EXPECT_EQ(passed.result, sent.result);
    if (r.handledByStream) {
        // A DONE shows up as new device calls, a CLOSE as released blocks, so either change counts
        // as handled.
        const bool acted = callsAtPassOn > callsBefore || heldAtPassOn != heldBefore;
        EXPECT_TRUE(acted) << "passed on before the stream handled it";
        EXPECT_EQ(callsAtPassOn, device.calls().size()) << "the pass-on must come last";
    } else {
        EXPECT_EQ(device.calls().size(), callsBefore);
        EXPECT_EQ(heapLog.held(), heldBefore);
    }
    // The hook compares with the local m and would fail on the other messages that deliverAll
    // hands over next.
    host.onPassOn = nullptr;
    deliverAll();
}

// The values next to the range and those with extra high bits catch a range check that is off by
// one and a comparison cut to 16 bits. MM_WOM_OPEN has its own test below, as it must arrive
// before streaming starts.
INSTANTIATE_TEST_SUITE_P(
    ByNumber, StreamRouting,
    ::testing::Values(Routed{"Done", MM_WOM_DONE, true}, Routed{"Close", MM_WOM_CLOSE, true},
                      Routed{"Paint", 0x000F, false}, Routed{"Zero", 0, false},
                      Routed{"BelowOpen", MM_WOM_OPEN - 1, false}, Routed{"AboveDone", MM_WOM_DONE + 1, false},
                      Routed{"OpenInHighBits", 0x0001'0000u | MM_WOM_OPEN, false},
                      Routed{"DoneInHighBits", 0x8000'0000u | MM_WOM_DONE, false}),
    [](const ::testing::TestParamInfo<Routed>& info) { return std::string(info.param.name); });

TEST_F(StreamTest, OpenNotificationStartsBeforeItIsPassedOn)
{
    stream->noise_OnOff();
    std::size_t queuedAtPassOn = 0;
    host.onPassOn = [&](const Message&) { queuedAtPassOn = device.queuedCount(); };
    ASSERT_TRUE(deliverOne());
    // Both first writes must be done before the message is passed on, so the device already holds
    // two buffers at that moment.
    EXPECT_EQ(queuedAtPassOn, 2u);
    ASSERT_EQ(host.passedOn.size(), 1u);
    EXPECT_EQ(host.passedOn[0].msg, MM_WOM_OPEN);
    host.onPassOn = nullptr;
}

} // namespace
} // namespace sonivex::audio::testing
