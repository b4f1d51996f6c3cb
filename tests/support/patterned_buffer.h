// A wave header with a buffer of its own, filled with a pattern unique to its
// seed, so that a recording shows which buffer played where.
#pragma once

#include "audio/wave.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonivex::audio::testing {

struct PatternedBuffer {
    PatternedBuffer(std::uint8_t seed, std::size_t bytes) : data(bytes)
    {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<char>(seed * 31 + i * 7 + (i >> 8));
        hdr.lpData = data.data();
        hdr.dwBufferLength = static_cast<std::uint32_t>(data.size());
    }
    std::vector<char> data;
    WaveHdr hdr{};
};

// A header's address as a notification carries it.
inline std::uintptr_t addr(const WaveHdr& h)
{
    return reinterpret_cast<std::uintptr_t>(&h);
}

} // namespace sonivex::audio::testing
