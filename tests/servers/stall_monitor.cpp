/*
 * Samples the machine's behaviour from a thread that naps in a loop until told to stop. Each round
 * compares the nap's real length with the one asked for, keeps notable lateness as a stall, and
 * stores the processor tick counters with their time. The queries search these two histories under
 * the lock the thread appends with.
 */
#include "stall_monitor.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

namespace sonivex::audio::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto NAP = 5ms;
// Lateness below this is ordinary scheduling and not kept.
constexpr auto NOTED = 10ms;

// The first line of /proc/stat: all processors' ticks by kind; idle and
// iowait are the time nothing ran.
std::optional<std::pair<unsigned long long, unsigned long long>> idleAndTotalTicks()
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (!(stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) || cpu != "cpu")
        return std::nullopt;
    return std::pair{idle + iowait, user + nice + system + idle + iowait + irq + softirq + steal};
}

} // namespace

// The thread member is declared last, so the flag, the mutex and both histories are ready before
// watch() touches them.
StallMonitor::StallMonitor() : thread_([this] { watch(); }) {}

StallMonitor::~StallMonitor()
{
    stop_ = true;
    thread_.join();
}

void StallMonitor::watch()
{
    while (!stop_) {
        const auto asleep = Clock::now();
        std::this_thread::sleep_for(NAP);
        const auto now = Clock::now();
        // A 5 ms nap that took 47 ms is 42 ms late, and its stall begins at the moment the nap
        // should have ended.
        const auto late = now - asleep - NAP;
        const auto ticks = idleAndTotalTicks();
        std::lock_guard lock(mutex_);
        if (late >= NOTED)
            stalls_.push_back({asleep + NAP, late});
        if (ticks)
            cpu_.push_back({now, ticks->first, ticks->second});
    }
}

StallMonitor::Clock::duration StallMonitor::longestWithin(Clock::time_point from, Clock::time_point to) const
{
    std::lock_guard lock(mutex_);
    Clock::duration longest{};
    for (const Stall& s : stalls_)
        if (s.from <= to && s.from + s.length >= from)
            longest = std::max(longest, s.length);
    return longest;
}

StallMonitor::Clock::duration StallMonitor::longest() const
{
    return longestWithin(Clock::time_point::min(), Clock::time_point::max());
}

double StallMonitor::idleShareWithin(Clock::time_point from, Clock::time_point to) const
{
    std::lock_guard lock(mutex_);
    const auto byTime = [](const CpuSample& s, Clock::time_point t) { return s.at < t; };
    // The range is widened to the samples around it. With samples at 0, 5, 10 and 15 ms, asking
    // for 7 to 12 compares those at 5 and 15.
    auto first = std::lower_bound(cpu_.begin(), cpu_.end(), from, byTime);
    auto last = std::lower_bound(cpu_.begin(), cpu_.end(), to, byTime);
    if (first != cpu_.begin())
        --first;
    // No sample at or after the end yet, or counters that have not moved between the two, counts
    // as not measured; this also keeps the division from a zero divisor.
    if (last == cpu_.end() || first == cpu_.end() || last->total <= first->total)
        return 1.0;
    return static_cast<double>(last->idle - first->idle) / static_cast<double>(last->total - first->total);
}

std::size_t StallMonitor::countLongerThan(Clock::duration d) const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(stalls_.begin(), stalls_.end(), [d](const Stall& s) { return s.length > d; }));
}

} // namespace sonivex::audio::testing
