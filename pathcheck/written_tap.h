// The frames the program writes while a path check records, kept in the
// order written so that the check can find among them the ones it heard.
// Idle, it keeps nothing and costs one test per buffer.
//
// Thread contract: one thread only, the one that fills the buffers (the UI
// thread).
#pragma once

#include "pathcheck/path_check.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonivex::pathcheck {

class WrittenTap {
public:
    // Begins keeping what is written from now on, at most `maxFrames`
    // frames, dropping whatever it held.
    void start(std::size_t maxFrames);
    // Stops keeping and hands over what it kept.
    std::vector<Frame> take();

    // One buffer as written: 16-bit little-endian stereo frames.
    void append(std::span<const std::uint8_t> buffer);

private:
    bool keeping_ = false;
    std::size_t maxFrames_ = 0;
    std::vector<Frame> frames_;
};

} // namespace sonivex::pathcheck
