// Helpers shared by the synthesis tests: buffers, frames and the two fills.
#pragma once

#include "synth/fast_sine.h"
#include "synth/stereo.h"
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <string>
#include <vector>

namespace sonivex::synth {

// Test names and failure messages show the signal's name, not its bytes.
inline void PrintTo(Signal s, std::ostream* os)
{
    constexpr const char* names[] = {"Noise",      "Sine1050",     "Sine1050Antiphase", "Square441",
                                     "Imd60_7000", "Imd5000_6000", "Imd8000_9000"};
    *os << names[static_cast<int>(s)];
}

inline void PrintTo(VectorUnit u, std::ostream* os)
{
    *os << (u == VectorUnit::Sse2 ? "Sse2" : "Avx2");
}

} // namespace sonivex::synth

namespace sonivex::synth::test {

using Buffer = std::array<std::uint8_t, BUFFER_BYTES>;

inline Frame frameAt(const Buffer& b, std::size_t f)
{
    const auto sample = [&](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[at] | b[at + 1] << 8));
    };
    return {sample(f * BYTES_PER_FRAME), sample(f * BYTES_PER_FRAME + 2)};
}

using FillFunction = void (*)(Generator&, const SignalChecks&, std::uint8_t*);

struct NamedFill {
    std::string name;
    FillFunction fill;
};

inline std::vector<NamedFill> bothFills()
{
    return {{"fast", FillBuffer}, {"reference", FillBufferReference}};
}

inline std::string fillName(const ::testing::TestParamInfo<NamedFill>& info)
{
    return info.param.name;
}

// Frames 0..count-1 of a fresh start of one signal, over as many fills as
// that takes.
inline std::vector<Frame> firstFrames(Signal s, std::size_t count, FillFunction fill)
{
    Generator g;
    select(g, s);
    std::vector<Frame> frames;
    Buffer b{};
    while (frames.size() < count) {
        fill(g, checksFor(s), b.data());
        for (std::size_t f = 0; f < FRAMES_PER_BUFFER && frames.size() < count; ++f)
            frames.push_back(frameAt(b, f));
    }
    return frames;
}

} // namespace sonivex::synth::test
