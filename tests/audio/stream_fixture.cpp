/*
 * Drives a WaveStream on the virtual device step by step: notifications wait in the host's window
 * until deliverOne pops one and dispatches it. playBuffers finishes one buffer at a time and
 * drains the window after each, so refills happen before the next buffer ends. The destructor adds
 * checks on blocks and queued buffers to each test that uses the fixture.
 */
#include "stream_fixture.h"

namespace sonivex::audio::testing {

StreamTest::StreamTest()
{
    setWaveBackend(&device);
    stream = std::make_unique<WaveStream>(host, heapLog.heap());
}

StreamTest::~StreamTest()
{
    // The stream must go while the device is still installed, since its destructor closes the
    // device and gives the blocks back; the checks below count afterwards.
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
    while (deliverOne()) {
    }
}

std::vector<std::uint32_t> StreamTest::waiting()
{
    std::vector<std::uint32_t> numbers;
    // takeAll empties the window; posting the messages back in the same order leaves the queue as
    // it was.
    for (const Message& m : host.window.takeAll()) {
        numbers.push_back(m.msg);
        host.window.postMessage(m);
    }
    return numbers;
}

void StreamTest::playBuffers(std::size_t buffers)
{
    for (std::size_t i = 0; i < buffers; ++i) {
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
        out.push_back(std::string(waveOpName(c.op)) + (c.result == MMSYSERR_NOERROR ? "" : "!"));
    }
    return out;
}

std::vector<std::uint8_t> StreamTest::synthesize(synth::Signal s, std::size_t count)
{
    synth::Generator g;
    synth::select(g, s);
    std::vector<std::uint8_t> out(count * BUFFER_BYTES);
    for (std::size_t i = 0; i < count; ++i)
        synth::FillBuffer(g, synth::checksFor(s), out.data() + i * BUFFER_BYTES);
    return out;
}

} // namespace sonivex::audio::testing
