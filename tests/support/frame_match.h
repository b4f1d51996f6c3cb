// Finds a written frame in a recording of the sink, to time when a change
// was heard; the frame-for-frame comparison is checkFrames (frame_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sonivex::audio::testing {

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
