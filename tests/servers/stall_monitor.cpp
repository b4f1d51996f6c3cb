#include "stall_monitor.h"

#include <algorithm>

namespace sonivex::audio::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto NAP = 5ms;
// Lateness below this is ordinary scheduling and not kept.
constexpr auto NOTED = 10ms;

} // namespace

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
        const auto late = Clock::now() - asleep - NAP;
        if (late >= NOTED) {
            std::lock_guard lock(mutex_);
            stalls_.push_back({asleep + NAP, late});
        }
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

std::size_t StallMonitor::countLongerThan(Clock::duration d) const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(stalls_.begin(), stalls_.end(), [d](const Stall& s) { return s.length > d; }));
}

} // namespace sonivex::audio::testing
