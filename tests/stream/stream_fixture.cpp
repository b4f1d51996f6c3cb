/*
 * Runs a WaveStream against a recording heap, host and device, so that a test can step it message
 * by message and then look at what it did. Playing a buffer on the device is followed by
 * delivering the messages that wait in the host's window, and the stream handles them through
 * Dispatch. Heap requests, message boxes, fills and passed-on messages are logged along the way.
 * The destructor ends the stream first and then checks the logs for leaks, bad releases and writes
 * to queued buffers.
 */
#include "stream_fixture.h"

#include <algorithm>
#include <cstring>

namespace sonivex::audio::testing {

// Both functions capture this, so the RecordingHeap must outlive whatever uses the returned Heap.
Heap RecordingHeap::heap()
{
    return {
        [this](std::size_t size) -> void* {
            // Requests count from zero: a refused_ of 2 makes the third one return null. Refused
            // requests are logged too, so they keep their place in the count.
            const bool refuse = refused_ && *refused_ == requests_.size();
            void* address = nullptr;
            if (!refuse) {
                storage_.push_back(std::make_unique<std::uint8_t[]>(size));
                std::memset(storage_.back().get(), FRESH_BLOCK_PATTERN, size);
                address = storage_.back().get();
            }
            requests_.push_back({size, address});
            return address;
        },
        [this](void* address) {
            releaseOrder_.push_back(address);
            auto it = std::find_if(requests_.begin(), requests_.end(),
                                   [address](const Block& b) { return b.address == address; });
            // A release is bad if the address was never handed out or was released before.
            // Releasing does not free the storage here, so a second release still finds its block.
            if (it == requests_.end() || it->releases++ > 0)
                ++badReleases_;
        },
    };
}

std::size_t RecordingHeap::held() const
{
    return std::count_if(requests_.begin(), requests_.end(),
                         [](const Block& b) { return b.address != nullptr && b.releases == 0; });
}

void RecordingHost::showMessage(std::string_view text)
{
    boxes.emplace_back(text);
    // Runs before showMessage returns, so a test can act while the caller is still held up by the
    // box.
    if (whileBoxOpen)
        whileBoxOpen();
}

void RecordingHost::fillBuffer(std::uint8_t* buffer)
{
    if (beforeFill)
        beforeFill(buffer);
    synth::FillBuffer(generator, checked, buffer);
    // Keeps a copy, since the buffer may be filled again later.
    fills.emplace_back(buffer, buffer + BUFFER_BYTES);
}

void RecordingHost::inheritedDispatch(Message& m)
{
    if (onPassOn)
        onPassOn(m);
    passedOn.push_back(m);
}

void RecordingHost::selectSignal(synth::Signal s)
{
    // Generator and checks change together because fillBuffer uses both.
    synth::select(generator, s);
    checked = synth::checksFor(s);
}

StreamTest::StreamTest()
{
    setWaveBackend(&device);
    stream = std::make_unique<WaveStream>(host, heapLog.heap());
}

StreamTest::~StreamTest()
{
    // The stream must go while the device is still installed and before the checks, so that its
    // last releases are counted.
    stream.reset();
    setWaveBackend(nullptr);
    EXPECT_EQ(heapLog.badReleases(), 0u) << "a block was given back twice or was not ours";
    EXPECT_EQ(heapLog.held(), 0u) << "blocks still held after the stream is gone";
    EXPECT_EQ(device.bytesChangedWhileQueued(), 0u) << "a buffer was written while the device held it";
}

bool StreamTest::deliverOne()
{
    auto m = host.window.tryPop();
    if (!m)
        return false;
    stream->Dispatch(*m);
    return true;
}

void StreamTest::deliverAll()
{
    // Messages posted during a delivery are delivered in the same call.
    while (deliverOne()) {
    }
}

std::vector<std::uint32_t> StreamTest::waiting()
{
    std::vector<std::uint32_t> numbers;
    // Reads the message numbers by taking the messages out and posting each back in turn.
    for (const Message& m : host.window.takeAll()) {
        numbers.push_back(m.msg);
        host.window.postMessage(m);
    }
    return numbers;
}

void StreamTest::playBuffers(std::size_t buffers)
{
    for (std::size_t i = 0; i < buffers; ++i) {
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(device.playNextBuffer()) << "nothing queued at buffer " << i;
        deliverAll();
    }
}

void StreamTest::startStreaming()
{
    stream->noise_OnOff();
    deliverAll();
    ASSERT_EQ(device.queuedCount(), 2u);
}

std::vector<std::string> StreamTest::callsSince(std::size_t from) const
{
    std::vector<std::string> out;
    for (std::size_t i = from; i < device.calls().size(); ++i) {
        const WaveCall& c = device.calls()[i];
        // A failed call is marked with "!" after its name.
        out.push_back(std::string(waveOpName(c.op)) + (c.result == MMSYSERR_NOERROR ? "" : "!"));
    }
    return out;
}

std::vector<std::uint8_t> StreamTest::synthesize(synth::Signal s, std::size_t count)
{
    // One generator runs through all buffers, so the signal continues from one to the next.
    synth::Generator g;
    synth::select(g, s);
    std::vector<std::uint8_t> out(count * BUFFER_BYTES);
    for (std::size_t i = 0; i < count; ++i)
        synth::FillBuffer(g, synth::checksFor(s), out.data() + i * BUFFER_BYTES);
    return out;
}

} // namespace sonivex::audio::testing
