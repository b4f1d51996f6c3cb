// Watches how late the machine wakes a thread: a thread of its own sleeps a
// few milliseconds at a time and notes every wake-up that came much later
// than asked. On a machine that stalls (a busy host under a virtual
// machine, say) a real-time stream can run dry whatever the program does;
// these stalls tell such gaps apart from the program's own.
//
// Thread contract: made, asked and destroyed on one thread; its own thread
// only appends under the lock.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace sonivex::audio::testing {

// A stall this long while a refill was due takes a large part of the time a
// refill has (one buffer, 93 ms): a gap then is the machine's, not the
// program's.
inline constexpr std::chrono::milliseconds EXPLAINING_STALL{40};

class StallMonitor {
public:
    using Clock = std::chrono::steady_clock;

    struct Stall {
        Clock::time_point from;
        Clock::duration length; // beyond the sleep asked for
    };

    StallMonitor();
    ~StallMonitor();
    StallMonitor(const StallMonitor&) = delete;
    StallMonitor& operator=(const StallMonitor&) = delete;

    // The longest stall that overlaps [from, to]; zero if none.
    Clock::duration longestWithin(Clock::time_point from, Clock::time_point to) const;
    Clock::duration longest() const;
    std::size_t countLongerThan(Clock::duration d) const;

private:
    void watch();

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Stall> stalls_;
    std::thread thread_;
};

} // namespace sonivex::audio::testing
