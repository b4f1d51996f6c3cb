// Watches how late the machine wakes a thread: a thread of its own sleeps a
// few milliseconds at a time and notes every wake-up that came much later
// than asked. On a machine that stalls (a busy host under a virtual
// machine, say) a real-time stream can run dry whatever the program does;
// these stalls tell such gaps apart from the program's own. It also notes
// how much of the machine's processor time was idle (/proc/stat): a machine
// with none to spare is one where a thread that is not real-time may wait
// for its turn however little it asks.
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
// Less idle time than this share while a refill was due: the machine had
// none to spare, and a gap then is its, not the program's.
inline constexpr double SATURATED_IDLE_SHARE = 0.02;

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
    // The share of all processors' time that was idle from about `from` to
    // about `to` (the samples nearest within), 0 to 1; 1 when not measured.
    double idleShareWithin(Clock::time_point from, Clock::time_point to) const;

private:
    void watch();

    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Stall> stalls_;
    struct CpuSample {
        Clock::time_point at;
        unsigned long long idle = 0;  // ticks, all processors
        unsigned long long total = 0;
    };
    std::vector<CpuSample> cpu_;
    std::thread thread_;
};

} // namespace sonivex::audio::testing
