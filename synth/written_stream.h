// The frames the program writes for one signal from a fresh start, in
// order, as many at a time as asked: the synthesis's own buffers, filled
// one after another as the program fills them.
//
// One thread at a time.
#pragma once

#include "synth/stereo.h"
#include "synth/synth.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonivex::synth {

class WrittenStream {
public:
    // `noiseSeed` starts the noise generator elsewhere than the program
    // does, for a second, unrelated noise.
    explicit WrittenStream(Signal signal, std::uint64_t noiseSeed = Generator{}.RandomState);

    // Frames written so far: the index of the next frame.
    std::size_t position() const { return position_; }
    // Passes over `frames` frames without keeping them.
    void skip(std::size_t frames);
    // The next `frames` frames.
    std::vector<Frame> next(std::size_t frames);

private:
    template <typename Use>
    void advance(std::size_t frames, Use use);

    Generator generator_;
    SignalChecks checks_;
    std::array<std::uint8_t, BUFFER_BYTES> buffer_{};
    // Frames of the buffer already passed.
    std::size_t used_ = FRAMES_PER_BUFFER;
    std::size_t position_ = 0;
};

// Frames `first` to `first + count - 1` of a fresh start of `signal`.
std::vector<Frame> writtenFrames(Signal signal, std::size_t first, std::size_t count);
// The first `count` of them.
inline std::vector<Frame> writtenFrames(Signal signal, std::size_t count)
{
    return writtenFrames(signal, 0, count);
}

} // namespace sonivex::synth
