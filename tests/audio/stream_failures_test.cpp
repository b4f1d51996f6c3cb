// Starts that fail, writes the device refuses, a device that goes away, and
// the ways back from the states that would otherwise hold the device forever.
#include "forwarding_backend.h"
#include "stream_fixture.h"

#include <cstring>

namespace sonivex::audio::testing {
namespace {

// Short name for the refusal a start reports when hWaveOut still holds a handle, as it does while
// the device is opening or closing.
constexpr StreamFailure NOT_NULL = StreamFailure::HandleNotNull;

class StreamFailures : public StreamTest {
protected:
    // The stream is back to Stopped and a full start plays again.
    void expectStartsAgain()
    {
        // The stream must be stopped with nothing held before the press. A failing ASSERT leaves
        // only this helper; the calling test goes on but is marked failed.
        ASSERT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
        ASSERT_EQ(heapLog.held(), 0u);
        // A failed start or a lost device leaves TestOn set, and the next press merely clears it.
        // Without this extra press, the one in startStreaming would do the clearing, no device
        // would open and its check for two queued buffers would fail.
        if (stream->TestOn)
            stream->noise_OnOff();
        host.failures.clear();
        startStreaming();
        playBuffers(3);
        EXPECT_TRUE(host.failures.empty());
        EXPECT_TRUE(host.shownTestOn());
    }
};

// The parameter is the zero-based position of the refused request: 0 and 1 are the headers, 2 and
// 3 the buffers.
class BlockMissing : public StreamFailures, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BlockMissing, GivesBackWhatItGotAndTouchesNoDevice)
{
    const std::size_t missing = GetParam();
    // A recognisable pattern, so the memcmp below notices a start that wrote the format before it
    // knew it had its blocks.
    const WaveFormatEx untouched{0x7777, 7, 7, 7, 7, 7, 7};
    stream->PcmFormat = untouched;
    heapLog.refuseRequest(missing);
    stream->noise_OnOff();

    EXPECT_EQ(host.failures, std::vector{StreamFailure::NoMemory});
    ASSERT_EQ(heapLog.requests().size(), 4u) << "all four are asked for before any is looked at";
    // The log keeps the refused request too, with a null address. With request 1 refused, this
    // collects the addresses of 0, 2 and 3, and the releases must be those in that order.
    std::vector<void*> obtained;
    for (const auto& b : heapLog.requests())
        if (b.address != nullptr)
            obtained.push_back(b.address);
    EXPECT_EQ(obtained.size(), 3u);
    EXPECT_EQ(heapLog.releases(), obtained) << "each obtained block given back, in order";
    EXPECT_TRUE(device.calls().empty());
    EXPECT_EQ(std::memcmp(&stream->PcmFormat, &untouched, sizeof untouched), 0);
    EXPECT_TRUE(stream->TestOn);
    EXPECT_TRUE(host.shownTestOn());
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(stream->WaveHdr1, nullptr);
    EXPECT_EQ(stream->WaveBuf2, nullptr);

    stream->noise_OnOff(); // only clears the request
    EXPECT_TRUE(device.calls().empty());
    expectStartsAgain();
}

// Indexed by the test parameter, so the order must follow the order in which a start requests its
// blocks.
constexpr const char* BLOCK_NAMES[] = {"WaveHdr1", "WaveHdr2", "WaveBuf1", "WaveBuf2"};

INSTANTIATE_TEST_SUITE_P(EachOfTheFour, BlockMissing, ::testing::Values(0u, 1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(BLOCK_NAMES[info.param]);
                         });

TEST_F(StreamFailures, FailedOpenGivesBackAllFourAndClearsTheHandle)
{
    device.failNextOpen(MMSYSERR_BADDEVICEID);
    stream->noise_OnOff();

    EXPECT_EQ(host.failures, std::vector{StreamFailure::DeviceError});
    std::vector<void*> all;
    for (const auto& b : heapLog.requests())
        all.push_back(b.address);
    EXPECT_EQ(heapLog.releases(), all);
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    // callsSince marks a refused call with an exclamation mark. A lone "Open!" means no header was
    // prepared and no close was tried on a handle that never existed.
    EXPECT_EQ(callsSince(0), std::vector<std::string>{"Open!"});
    EXPECT_EQ(host.window.size(), 0u);
    EXPECT_TRUE(stream->TestOn);
    EXPECT_EQ(host.testOnReports, std::vector<bool>{true});

    stream->noise_OnOff();
    EXPECT_EQ(callsSince(0).size(), 1u) << "the press after a failed start makes no device call";
    expectStartsAgain();
}

TEST_F(StreamFailures, ARefusedWriteDropsThatBufferAndTheOtherCarriesOn)
{
    startStreaming();
    // The count begins at this call, not at the start of the run: startStreaming has already made
    // two writes, and the next one, the refill of buffer 1, is refused.
    device.failWrite(1);
    playBuffers(1); // buffer 1 comes back, its write is refused
    EXPECT_EQ(device.queuedCount(), 1u);
    playBuffers(4); // buffer 2 alone keeps circulating
    EXPECT_EQ(device.queuedCount(), 1u);
    EXPECT_NE(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_TRUE(device.isOpen(stream->hWaveOut));
    EXPECT_TRUE(host.failures.empty());

    stream->noise_OnOff();
    // Buffer 2 is the only one still circulating, so its return is the one notification that can
    // carry out the stop. playBuffers then also delivers the MM_WOM_CLOSE that follows.
    playBuffers(1);
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    expectStartsAgain();
}

// Where both headers drop out, nothing would ever come back to stop the
// device: the stream closes it when the last one is refused.
struct BothRefused {
    const char* name;
    std::size_t firstRefusedWrite; // counted from the first write of the run
};

void PrintTo(const BothRefused& b, std::ostream* os)
{
    *os << b.name;
}

class BothWritesRefused : public StreamFailures, public ::testing::WithParamInterface<BothRefused> {};

TEST_P(BothWritesRefused, ClosesTheDeviceAndStartsAgainAfterTwoPresses)
{
    // Two writes in a row are refused, one for each header. Writes 1 and 2 are the first after the
    // open; writes 5 and 6 come after the two first writes and one refill of each buffer.
    device.failWrite(GetParam().firstRefusedWrite);
    device.failWrite(GetParam().firstRefusedWrite + 1);
    stream->noise_OnOff();
    // In the first round only MM_WOM_OPEN waits and no buffer can finish. With 5 as parameter, the
    // next four rounds make writes 3 to 6, so window and queue are empty after five rounds. The
    // limit of 8 ends the loop if the stream never drains.
    for (int i = 0; i < 8 && host.window.size() + device.queuedCount() > 0; ++i) {
        device.playNextBuffer();
        deliverAll();
    }

    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(device.openHandleCount(), 0u);
    EXPECT_EQ(heapLog.held(), 0u);
    EXPECT_TRUE(host.failures.empty()) << "a refused write is not reported";
    EXPECT_TRUE(stream->TestOn) << "the request stands, as after a failed start";
    EXPECT_TRUE(host.shownTestOn());
    expectStartsAgain();
}

INSTANTIATE_TEST_SUITE_P(
    WhenRefused, BothWritesRefused,
    ::testing::Values(BothRefused{"AtStart", 1}, BothRefused{"WhileStreaming", 5}),
    [](const ::testing::TestParamInfo<BothRefused>& info) { return std::string(info.param.name); });

// A device that goes away while the test runs: the stream stops using it,
// says so once, and stands as after a failed start.
enum class Loss {
    BothHandedBack,     // a lost server: both queued buffers come back at once
    OneBackOneKept,     // one buffer just finished; the device keeps the other for ever
    BeforeTheFirstWrite, // gone between the open and its MM_WOM_OPEN
    OneWriteSaysGone,   // one refill refused as gone; the other buffer still queued
};

// Indexed by the value of Loss, so the names must stay in the order of the enumerators.
constexpr const char* LOSS_NAMES[] = {"BothHandedBack", "OneBackOneKept", "BeforeTheFirstWrite", "OneWriteSaysGone"};

class LostWhilePlaying : public StreamFailures, public ::testing::WithParamInterface<Loss> {
protected:
    // From Stopped to the loss; the notifications it leaves waiting are
    // handed over by the test.
    void lose()
    {
        switch (GetParam()) {
        case Loss::BothHandedBack:
            startStreaming();
            playBuffers(2);
            // The two refills have queued both buffers again, so two MM_WOM_DONE wait now, and
            // only one of them may lead to a report.
            device.loseDevice(LostQueue::HandedBack);
            break;
        case Loss::OneBackOneKept:
            startStreaming();
            // This return stays undelivered for now. Its refill, once handled, is how the stream
            // learns of the loss, because the kept buffer never sends a notification.
            device.playNextBuffer();
            device.loseDevice(LostQueue::Kept);
            break;
        case Loss::BeforeTheFirstWrite:
            stream->noise_OnOff();
            device.loseDevice(LostQueue::Kept);
            break;
        case Loss::OneWriteSaysGone:
            startStreaming();
            // The result code decides here. The same refill refused with failWrite's default
            // result costs the stream one buffer; MMSYSERR_NODRIVER must end the run.
            device.failWrite(1, MMSYSERR_NODRIVER);
            device.playNextBuffer();
            break;
        }
    }
};

TEST_P(LostWhilePlaying, ReportsOnceClosesAndStandsAsAFailedStart)
{
    lose();
    // No handle count in this test comes near 99, so a box that never opened is told apart from
    // one shown after the close.
    std::size_t openWhenShown = 99;
    host.whileBoxOpen = [&] { openWhenShown = device.openHandleCount(); };
    deliverAll();

    EXPECT_EQ(host.failures, std::vector{StreamFailure::DeviceError}) << "one box, however many buffers come back";
    EXPECT_EQ(openWhenShown, 0u) << "the device is closed before the box";
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(device.openHandleCount(), 0u);
    EXPECT_EQ(device.queuedCount(), 0u);
    EXPECT_EQ(heapLog.held(), 0u);
    EXPECT_TRUE(stream->TestOn);
    EXPECT_TRUE(host.shownTestOn());

    const std::size_t calls = device.calls().size();
    stream->noise_OnOff();
    EXPECT_FALSE(stream->TestOn);
    EXPECT_FALSE(host.shownTestOn());
    EXPECT_EQ(device.calls().size(), calls) << "the press after the loss only clears the request";
    device.restoreDevice();
    expectStartsAgain();
}

TEST_P(LostWhilePlaying, NotificationsHandledInsideTheBoxChangeNothingMore)
{
    lose();
    // The box is treated as running a message loop of its own, so the remaining notifications
    // reach the stream while it is still inside the report. Its state must be settled before it
    // reports, or this nested handling could close, release or report a second time.
    host.whileBoxOpen = [this] { deliverAll(); };
    deliverAll();
    EXPECT_EQ(host.failures, std::vector{StreamFailure::DeviceError});
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(heapLog.held(), 0u);
    EXPECT_TRUE(host.shownTestOn());
    device.restoreDevice();
    expectStartsAgain();
}

INSTANTIATE_TEST_SUITE_P(Losses, LostWhilePlaying,
                         ::testing::Values(Loss::BothHandedBack, Loss::OneBackOneKept, Loss::BeforeTheFirstWrite,
                                           Loss::OneWriteSaysGone),
                         [](const ::testing::TestParamInfo<Loss>& info) {
                             return std::string(LOSS_NAMES[static_cast<int>(info.param)]);
                         });

TEST_F(StreamFailures, LossAfterAStopIsNotReported)
{
    startStreaming();
    // The stop is only a request until the next notification is handled, so the device is still
    // open with two buffers queued when it is lost.
    stream->noise_OnOff();
    device.loseDevice(LostQueue::HandedBack);
    deliverAll();
    EXPECT_TRUE(host.failures.empty()) << "nothing was to play";
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    device.restoreDevice();
    expectStartsAgain();
}

TEST_F(StreamFailures, EachLostDeviceIsReportedOnce)
{
    for (int run = 0; run < 2; ++run) {
        startStreaming();
        device.loseDevice(LostQueue::HandedBack);
        deliverAll();
        // Clears the request that the loss left standing. Otherwise the press in the next
        // startStreaming would only clear it and start nothing.
        stream->noise_OnOff();
        device.restoreDevice();
    }
    EXPECT_EQ(host.failures, (std::vector{StreamFailure::DeviceError, StreamFailure::DeviceError}));
    expectStartsAgain();
}

TEST_F(StreamFailures, StartWhileTheDeviceIsLostFailsAndTheNextWorks)
{
    startStreaming();
    device.loseDevice(LostQueue::HandedBack);
    deliverAll();
    stream->noise_OnOff();
    host.failures.clear();
    // The press before cleared the request; this one is a real start, made while the device is
    // still lost.
    stream->noise_OnOff();
    EXPECT_EQ(host.failures, std::vector{StreamFailure::DeviceError});
    device.restoreDevice();
    expectStartsAgain();
}

// ---- ways back ----

TEST_F(StreamFailures, StartDuringClosingReopensOnceTheDeviceHasClosed)
{
    startStreaming();
    stream->noise_OnOff();
    ASSERT_TRUE(device.playNextBuffer());
    // One delivery only: the DONE handed back by the reset and the MM_WOM_CLOSE must stay in the
    // window, so that the next press falls between the close and its notification.
    ASSERT_TRUE(deliverOne()); // reset and close: Closing
    const HWAVEOUT closed = stream->hWaveOut;

    stream->noise_OnOff();
    EXPECT_EQ(host.failures, std::vector{NOT_NULL}) << "the start itself is still refused";
    EXPECT_TRUE(host.shownTestOn());
    EXPECT_EQ(heapLog.requests().size(), 4u);

    deliverAll(); // the last DONE (write refused), then MM_WOM_CLOSE
    EXPECT_EQ(heapLog.releases().size(), 4u) << "released although TestOn is set";
    // deliverAll also takes what is posted while it runs, so the reopen and the new device's
    // MM_WOM_OPEN are both handled by now. Four blocks belong to the first run and four to the
    // second.
    EXPECT_EQ(heapLog.requests().size(), 8u) << "and opened again with new blocks";
    EXPECT_NE(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_NE(stream->hWaveOut, closed);
    EXPECT_EQ(device.queuedCount(), 2u) << "the new device is streaming";
    EXPECT_EQ(host.failures.size(), 1u);
    playBuffers(3);
}

TEST_F(StreamFailures, StartThenStopDuringClosingEndsStopped)
{
    startStreaming();
    stream->noise_OnOff();
    ASSERT_TRUE(device.playNextBuffer());
    ASSERT_TRUE(deliverOne());
    stream->noise_OnOff(); // start, refused
    stream->noise_OnOff(); // and stop again
    // TestOn decides when MM_WOM_CLOSE is handled. The two presses leave it clear, so the blocks
    // are released and nothing is opened.
    deliverAll();
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(heapLog.requests().size(), 4u) << "no reopen for a request taken back";
    EXPECT_FALSE(host.shownTestOn());
    expectStartsAgain();
}

TEST_F(StreamFailures, StartDuringClosingHandledInsideItsOwnBox)
{
    // The box's own loop delivers MM_WOM_CLOSE while "hWaveOut not NULL!" is up.
    startStreaming();
    stream->noise_OnOff();
    ASSERT_TRUE(device.playNextBuffer());
    ASSERT_TRUE(deliverOne());
    host.whileBoxOpen = [this] {
        host.whileBoxOpen = nullptr;
        deliverAll();
    };
    // The box opens inside this press. The nested loop handles MM_WOM_CLOSE, the reopen and the
    // new MM_WOM_OPEN before the press returns, so TestOn must already be set when the box comes
    // up.
    stream->noise_OnOff();
    EXPECT_EQ(host.failures, std::vector{NOT_NULL});
    EXPECT_EQ(heapLog.requests().size(), 8u);
    EXPECT_EQ(device.queuedCount(), 2u);
    playBuffers(2);
}

TEST_F(StreamFailures, StopDuringOpeningClosesAtTheOpenNotification)
{
    stream->noise_OnOff();
    stream->noise_OnOff(); // before MM_WOM_OPEN
    const std::size_t before = device.calls().size();
    ASSERT_TRUE(deliverOne());
    EXPECT_EQ(callsSince(before), std::vector<std::string>{"Close"}) << "nothing queued, so close at once";
    EXPECT_EQ(waiting(), std::vector{MM_WOM_CLOSE});
    deliverAll();
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_TRUE(host.fills.empty());
    EXPECT_FALSE(host.shownTestOn());
    expectStartsAgain();
}

TEST_F(StreamFailures, StopAndStartDuringOpeningStreams)
{
    stream->noise_OnOff();
    stream->noise_OnOff();
    stream->noise_OnOff(); // refused, but the request stands when MM_WOM_OPEN comes
    EXPECT_EQ(host.failures, std::vector{NOT_NULL});
    deliverAll();
    EXPECT_EQ(device.queuedCount(), 2u);
    // These are still the blocks of the first press: the refused third press allocates nothing,
    // and the device already being opened serves the renewed request.
    EXPECT_EQ(heapLog.requests().size(), 4u);
    playBuffers(2);
}

TEST_F(StreamFailures, StartAfterTheOpeningStopClosedReopens)
{
    stream->noise_OnOff();
    stream->noise_OnOff();
    ASSERT_TRUE(deliverOne()); // closes
    stream->noise_OnOff();     // start while that close is owed
    deliverAll();
    EXPECT_EQ(heapLog.requests().size(), 8u);
    deliverAll();
    EXPECT_EQ(device.queuedCount(), 2u);
    playBuffers(2);
}

// A device whose close is refused though it holds nothing of the stream's:
// no MM_WOM_CLOSE will come, so the blocks go at once.
class CloseRefused final : public ForwardingBackend {
public:
    explicit CloseRefused(VirtualWaveDevice& device) : ForwardingBackend(device) {}
    // The device behind never sees the close, so it posts no MM_WOM_CLOSE and keeps its handle.
    // The test therefore looks at the stream's handle and blocks, not at the device's handle
    // count.
    MMRESULT close(HWAVEOUT) override { return MMSYSERR_NODRIVER; }
};

TEST_F(StreamFailures, RefusedCloseOfAnEmptyDeviceGivesTheBlocksBackAtOnce)
{
    CloseRefused refusing(device);
    setWaveBackend(&refusing);
    stream->noise_OnOff();
    stream->noise_OnOff(); // stop while opening: closed at MM_WOM_OPEN, refused
    deliverAll();
    EXPECT_EQ(stream->hWaveOut, NULL_HWAVEOUT);
    EXPECT_EQ(heapLog.held(), 0u);
    EXPECT_EQ(heapLog.releases().size(), 4u);
    // The refusing backend is a local, and the fixture destroys the stream only after the test
    // returns, so the device must be installed again first. The checks above are EXPECTs, which do
    // not return early.
    setWaveBackend(&device);
}

TEST_F(StreamFailures, StrayNotificationsChangeNothing)
{
    startStreaming();
    WaveHdr foreign{};
    char foreignData[BUFFER_BYTES]{};
    // With real memory behind the header, a stream that took it for its own would show up in the
    // counts below instead of writing through a null pointer.
    foreign.lpData = foreignData;
    const std::size_t calls = device.calls().size();
    for (Message m : {Message{MM_WOM_OPEN, stream->hWaveOut, 0, 0},
                      Message{MM_WOM_DONE, stream->hWaveOut, reinterpret_cast<std::uintptr_t>(&foreign), 0},
                      Message{MM_WOM_CLOSE, stream->hWaveOut, 0, 0}})
        stream->Dispatch(m);
    EXPECT_EQ(device.calls().size(), calls);
    EXPECT_EQ(host.fills.size(), 2u);
    EXPECT_EQ(heapLog.held(), 4u);
    // The MM_WOM_OPEN of the start plus the three strays: a message the stream ignores is still
    // passed on.
    EXPECT_EQ(host.passedOn.size(), 4u);
    playBuffers(3);
}

} // namespace
} // namespace sonivex::audio::testing
