#include "pathcheck/written_tap.h"

#include "synth/synth.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
    static_assert(sizeof(Frame) == synth::BYTES_PER_FRAME);
    static_assert(std::endian::native == std::endian::little);
    const std::size_t written = buffer.size() / synth::BYTES_PER_FRAME;
    const std::size_t kept = std::min(written, maxFrames_ - frames_.size());
    overflowed_ = overflowed_ || kept < written;
    const std::size_t at = frames_.size();
    frames_.resize(at + kept);
    // The buffers hold the frames little-endian, as the device takes them:
    // this machine's own order.
    std::memcpy(frames_.data() + at, buffer.data(), kept * synth::BYTES_PER_FRAME);
}

} // namespace sonivex::pathcheck
