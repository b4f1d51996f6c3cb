#include "pathcheck/written_tap.h"

#include "synth/frame_bytes.h"

#include <algorithm>

namespace sonivex::pathcheck {

void WrittenTap::start(std::size_t maxFrames)
{
    frames_.clear();
    frames_.reserve(maxFrames);
    maxFrames_ = maxFrames;
    keeping_ = true;
}

std::vector<Frame> WrittenTap::take()
{
    keeping_ = false;
    return std::move(frames_);
}

void WrittenTap::append(std::span<const std::uint8_t> buffer)
{
    if (!keeping_)
        return;
    // Past `maxFrames` the newest frames are left out: the check compares
    // only what the frames kept cover.
    const std::size_t kept = std::min(buffer.size() / synth::BYTES_PER_FRAME, maxFrames_ - frames_.size());
    synth::appendFrames(buffer.first(kept * synth::BYTES_PER_FRAME), frames_);
}

} // namespace sonivex::pathcheck
