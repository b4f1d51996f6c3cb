// Records what a PulseAudio sink plays, through `parec` on its monitor, with
// the moment each piece of the recording arrived.
//
// Thread contract: start, stop, the waits and the accessors are called from
// one thread; a reader thread of its own only appends to the recording under
// a lock and wakes a waiter.
#pragma once

#include "frame_check.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sonivex::audio::testing {

class MonitorRecorder {
public:
    using Clock = std::chrono::steady_clock;

    // The capture latency asked of parec: how late a frame may arrive.
    static constexpr int CAPTURE_LATENCY_MS = 20;

    // How long start() waits for the monitor's first frames.
    static constexpr std::chrono::seconds START_WITHIN{3};
    // Silence this long after sound is the sink playing nothing more: longer
    // than the graph cycles of silence PipeWire plays in a dropout.
    static constexpr std::chrono::milliseconds QUIET{100};
    // How long the waits below give a loaded machine.
    static constexpr std::chrono::seconds HEARD_WITHIN{10};

    // `server` as parec takes it; empty: the environment's.
    MonitorRecorder(std::string server, std::string monitorSource);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Starts parec and waits until the monitor delivers (a sink plays
    // silence when nothing plays into it); false if either fails.
    bool start();
    // Ends parec (the child this object started) and waits for the reader.
    void stop();

    // Waits until `heard` holds for the recording so far, checked each time
    // more of it arrives; false if it does not within `within`.
    bool waitUntil(const std::function<bool(const std::vector<synth::Frame>&)>& heard,
                   std::chrono::milliseconds within = HEARD_WITHIN);
    // Waits until the sink has played sound and then QUIET of silence:
    // everything queued has played, or the stream has ended.
    bool waitForQuietAfterSound(std::chrono::milliseconds within = HEARD_WITHIN);


    // The recording so far.
    std::vector<synth::Frame> frames() const;
    std::size_t frameCount() const;
    // How many frames of the recording so far are not silent; for a thread
    // that must go on handling events while it waits.
    std::size_t soundFrames() const;
    // When the piece of the recording holding `frame` arrived; nothing if
    // the recording does not reach it.
    std::optional<Clock::time_point> arrivalOf(std::size_t frame) const;

private:
    struct Piece {
        std::size_t endByte; // one past the last byte of the piece
        Clock::time_point arrived;
    };

    void readUntilEnd(int fd);

    std::string server_;
    std::string source_;
    pid_t child_ = -1;
    int readFd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    bool ended_ = false; // the reader has stopped
    std::vector<std::uint8_t> bytes_;
    std::vector<Piece> pieces_;
};

} // namespace sonivex::audio::testing
