// The frames a filled buffer holds: 16-bit stereo, little-endian as the
// device takes them, which is this machine's own order.
// Pure function; any thread.
#pragma once

#include "synth/stereo.h"
#include "synth/synth.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace sonivex::synth {

// Appends the whole frames of `bytes` to `frames`.
inline void appendFrames(std::span<const std::uint8_t> bytes, std::vector<Frame>& frames)
{
    static_assert(sizeof(Frame) == BYTES_PER_FRAME);
    static_assert(std::endian::native == std::endian::little);
    const std::size_t at = frames.size();
    const std::size_t count = bytes.size() / BYTES_PER_FRAME;
    frames.resize(at + count);
    std::memcpy(frames.data() + at, bytes.data(), count * BYTES_PER_FRAME);
}

} // namespace sonivex::synth
