// The fixture of the stream tests: the recording window and heap wired to
// the virtual device.
#pragma once

#include "recording_host.h"
#include "virtual_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sonivex::audio::testing {

class StreamTest : public ::testing::Test {
protected:
    StreamTest();
    ~StreamTest() override;

    // Hands the oldest waiting notification to the stream; false if none.
    bool deliverOne();
    // Hands over every waiting notification, also those posted meanwhile.
    void deliverAll();
    // The numbers of the waiting notifications, oldest first.
    std::vector<std::uint32_t> waiting();
    // Plays `buffers` buffers, handling each notification as it comes.
    void playBuffers(std::size_t buffers);
    // From Stopped: press, then handle MM_WOM_OPEN.
    void startStreaming();

    // The device's calls since `from`, as "Op" or "Op!" (refused).
    std::vector<std::string> callsSince(std::size_t from) const;

    // `count` buffers of a signal from a fresh generator, concatenated.
    static std::vector<std::uint8_t> synthesize(synth::Signal s, std::size_t count);

    VirtualWaveDevice device;
    RecordingHost host;
    RecordingHeap heapLog;
    std::unique_ptr<WaveStream> stream;
};

} // namespace sonivex::audio::testing
