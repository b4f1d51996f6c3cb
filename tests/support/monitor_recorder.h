// Records what a PulseAudio sink plays, through `parec` on its monitor, with
// the moment each piece of the recording arrived.
//
// Thread contract: start, stop and the accessors are called from one thread;
// a reader thread of its own only appends to the recording under a lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sonivex::audio::testing {

class TimedMonitorRecorder {
public:
    using Clock = std::chrono::steady_clock;

    // The capture latency asked of parec: how late a frame may arrive.
    static constexpr int CAPTURE_LATENCY_MS = 20;

    // `server` as parec takes it; empty: the environment's.
    TimedMonitorRecorder(std::string server, std::string monitorSource);
    ~TimedMonitorRecorder();
    TimedMonitorRecorder(const TimedMonitorRecorder&) = delete;
    TimedMonitorRecorder& operator=(const TimedMonitorRecorder&) = delete;

    // Starts parec; false if it could not be started.
    bool start();
    // Ends parec (the child this object started) and waits for the reader.
    void stop();

    // The recording so far: 16-bit little-endian stereo frames.
    std::vector<std::uint8_t> bytes() const;
    std::size_t frames() const;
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
    std::vector<std::uint8_t> bytes_;
    std::vector<Piece> pieces_;
};

} // namespace sonivex::audio::testing
