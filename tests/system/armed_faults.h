// Faults injected into the virtual device, followed until they strike: a run
// knows at every moment how many are still waiting, so a start that fails
// with none waiting is told apart from one a fault explains.
//
// Thread contract: one thread, the device's caller.
#pragma once

#include "virtual_device.h"

#include <cstddef>
#include <set>

namespace sonivex::evidence {

class ArmedFaults {
public:
    explicit ArmedFaults(audio::VirtualWaveDevice& device) : device_(device) {}

    void failNextOpen(audio::MMRESULT result);
    // The n-th write from now that reaches an open handle (1 = the next one).
    void failWrite(std::size_t nth, audio::MMRESULT result);

    // Takes in the calls made since the last look (and then drops them from
    // the device's record, which would otherwise grow without end). Returns
    // how many faults struck meanwhile.
    std::size_t catchUp();

    std::size_t waiting() const { return (openArmed_ ? 1 : 0) + writesArmed_.size(); }
    bool openArmed() const { return openArmed_; }
    // Device errors the stream owes the user for the calls taken in so far:
    // one for each refused open, and one for each handle on which a write was
    // refused because the device is gone, however many writes that was.
    std::size_t deviceErrorsDue() const { return deviceErrorsDue_; }

private:
    audio::VirtualWaveDevice& device_;
    bool openArmed_ = false;
    std::set<std::size_t> writesArmed_; // numbers of the writes that will be refused
    std::size_t writesReached_ = 0;     // writes that reached an open handle
    std::size_t deviceErrorsDue_ = 0;
    std::set<audio::HWAVEOUT> goneHandles_;
};

} // namespace sonivex::evidence
