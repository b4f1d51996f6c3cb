// Lines a recording of the sink up with the frames the program wrote and
// compares them frame for frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio::testing {

struct FrameMatch {
    bool found = false;            // both hold a sound to line up
    std::size_t offset = 0;        // recorded frame that holds written frame 0
    std::size_t compared = 0;      // frames compared, up to the last sound recorded
    std::optional<std::size_t> firstMismatch; // written frame index
};

// `recorded` and `written` are interleaved stereo samples. The first frame
// that is not silent in each is taken as the same frame; from there every
// frame up to the last one recorded that is not silent must be equal.
FrameMatch matchFrames(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& written);

// What the recording holds where it departs: how many silent frames, and
// where in the written frames it picks up again (a gap, a repeat or a loss).
std::string describeMismatch(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& written,
                             const FrameMatch& m);

// The recorded frame that holds written frame `writtenFrame`, found by
// looking for the written frames from there on within `reach` frames either
// side of `hint`; nothing if they are silent there or not found. Lines a
// change up even where the recording lost or gained frames earlier.
std::optional<std::size_t> locateFrame(const std::vector<std::int16_t>& recorded,
                                       const std::vector<std::int16_t>& written, std::size_t writtenFrame,
                                       std::size_t hint, std::size_t reach);

// Interleaved samples from little-endian 16-bit bytes.
std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& bytes);

} // namespace sonivex::audio::testing
