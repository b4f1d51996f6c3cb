/*
 * Keeps count of the faults armed on a device by replaying its recorded calls. Arming goes through
 * catchUp first, which tallies and then clears the calls made so far, so that each call is counted
 * once and older calls cannot use up a new fault.
 */
#include "armed_faults.h"

namespace sonivex::evidence {

using audio::WaveOp;

void ArmedFaults::failNextOpen(audio::MMRESULT result)
{
    catchUp();
    device_.failNextOpen(result);
    openArmed_ = true;
}

void ArmedFaults::failWrite(std::size_t nth, audio::MMRESULT result)
{
    catchUp();
    device_.failWrite(nth, result);
    // Stored as an absolute position: after five counted writes, nth = 2 marks write 7. Without
    // the catchUp above, the base would be out of date.
    writesArmed_.insert(writesReached_ + nth);
}

std::size_t ArmedFaults::catchUp()
{
    std::size_t struck = 0;
    for (const audio::WaveCall& call : device_.calls()) {
        if (call.op == WaveOp::Open) {
            struck += openArmed_ ? 1 : 0;
            openArmed_ = false;
            deviceErrorsDue_ += call.result != audio::MMSYSERR_NOERROR ? 1 : 0;
        } else if (call.op == WaveOp::Write && call.result != audio::MMSYSERR_INVALHANDLE) {
            // Writes refused for an invalid handle do not advance the count; any other write does,
            // whether or not a fault was armed for it.
            struck += writesArmed_.erase(++writesReached_);
            // A lost driver is due one error per handle, however many writes on that handle fail.
            if (call.result == audio::MMSYSERR_NODRIVER && goneHandles_.insert(call.handle).second)
                ++deviceErrorsDue_;
        }
    }
    device_.clearCalls();
    return struck;
}

} // namespace sonivex::evidence
