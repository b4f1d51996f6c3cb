// The stream on a real PulseAudio server, run from the calling thread: that
// thread plays the UI thread, taking each notification the backend posts and
// handing it to the stream, while a recorder listens to the sink's monitor.
//
// Thread contract: everything but the backend's and the recorder's own
// threads runs on the thread that made the LiveRun.
#pragma once

#include "monitor_recorder.h"
#include "recording_host.h"
#include "test_server.h"

#include "audio/pulse/backend.h"
#include "audio/stream.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sonivex::audio::testing {

// Full volume on both channels: the server passes the samples through unscaled.
inline constexpr std::uint32_t FULL_VOLUME = 0xFFFF'FFFF;

class LiveRun {
public:
    using Clock = std::chrono::steady_clock;

    // A signal change: when it was clicked and the first fill that has it.
    struct Switch {
        synth::Signal to;
        Clock::time_point clicked;
        std::size_t firstFill;
    };

    explicit LiveRun(PulseWaveBackend::Options options = {});
    ~LiveRun();

    // Handles notifications until `done` holds or the deadline passes;
    // true if `done` held.
    bool pumpUntil(Clock::time_point deadline, const std::function<bool()>& done = {});
    void pumpFor(Clock::duration d) { pumpUntil(Clock::now() + d); }

    // Clicks a signal's radio button and notes where the change must land.
    void click(synth::Signal s);

    // How much later than usual fill `index` came, against the pace of the
    // sound, in milliseconds: the device runs dry where this outgrows what
    // was queued ahead.
    double fillLatenessMs(std::size_t index) const;
    double worstFillLatenessMs() const;

    // A fresh generator run through the same changes at the same fills.
    std::vector<std::uint8_t> expectedFills() const;
    std::vector<std::uint8_t> writtenFills() const;

    PulseWaveBackend backend;
    RecordingHost host;
    // When each fill began.
    std::vector<Clock::time_point> fillTimes;
    RecordingHeap heap;
    WaveStream stream;
    std::vector<Switch> switches;
};

// A change's way to the ear: click to its first fill, and that fill to the
// moment its first frame reached the monitor.
struct ChangeTiming {
    LiveRun::Clock::time_point clicked;
    LiveRun::Clock::time_point heard;
    double clickToFillMs;
    double fillToHeardMs;
    double clickToHeardMs() const { return clickToFillMs + fillToHeardMs; }
};

// The timing of each change that could be found in the recording. Each change is looked for in the recording near where
// the alignment at the start (recorded frame of written frame 0) puts it.
std::vector<ChangeTiming> changeTimings(const LiveRun& run, const MonitorRecorder& recorder, std::size_t recordedOffset);

std::vector<double> clickToHeardMs(const std::vector<ChangeTiming>& timings);

double median(std::vector<double> values);

} // namespace sonivex::audio::testing
