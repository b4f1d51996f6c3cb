/*
 * Keeps headers in write order against a running byte total, so the played ones come off the
 * front.
 */
#include "audio/pulse/play_queue.h"

namespace sonivex::audio {

void PlayQueue::push(WaveHdr* hdr, std::uint32_t bytes)
{
    written_ += bytes;
    queue_.push_back(Entry{hdr, written_});
}

std::vector<WaveHdr*> PlayQueue::playedUpTo(std::uint64_t readPosition)
{
    std::vector<WaveHdr*> played;
    // Ends never decrease: pushes of 100 and 0 bytes both end at 100.
    while (!queue_.empty() && queue_.front().end <= readPosition) {
        played.push_back(queue_.front().hdr);
        queue_.pop_front();
    }
    return played;
}

std::optional<std::uint64_t> PlayQueue::headEnd() const
{
    if (queue_.empty())
        return std::nullopt;
    return queue_.front().end;
}

} // namespace sonivex::audio
