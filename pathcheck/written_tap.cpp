#include "pathcheck/written_tap.h"

#include "synth/frame_bytes.h"

#include <algorithm>

namespace sonivex::pathcheck {

void WrittenTap::start(std::size_t maxFrames)
{
    frames_.clear();
    frames_.reserve(maxFrames);
    maxFrames_ = maxFrames;
    overflowed_ = false;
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
    const std::size_t written = buffer.size() / synth::BYTES_PER_FRAME;
    const std::size_t kept = std::min(written, maxFrames_ - frames_.size());
    overflowed_ = overflowed_ || kept < written;
    synth::appendFrames(buffer.first(kept * synth::BYTES_PER_FRAME), frames_);
}

} // namespace sonivex::pathcheck
