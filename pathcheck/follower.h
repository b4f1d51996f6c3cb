// Following one channel of a recording through the written frames, sample
// by sample: every written sample is known exactly, so a recording that
// carries them (times a known gain, to the sink's precision) can be placed
// frame for frame, and every way it departs shows where it happens: a run
// of digital silence (a dropout), a jump to another place in the written
// frames (a skip, or frames heard again), a sample that is not the one due.
// Inside the path check only.
//
// Pure computation; any thread.
#pragma once

#include "pathcheck/path_check.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace sonivex::pathcheck::detail {

// What each written sample of one channel must become to count as heard:
// the value due (the written sample in full scale times the gain the path
// applies) and how far a recorded sample may lie from it.
struct ChannelExpectation {
    std::vector<double> due;
    std::vector<double> tolerance;

    std::size_t size() const { return due.size(); }
    bool matches(float recorded, std::size_t written) const
    {
        const double d = static_cast<double>(recorded) - due[written];
        return d <= tolerance[written] && -d <= tolerance[written];
    }
};

inline constexpr std::ptrdiff_t NOT_PLACED = -1;

struct FollowedChannel {
    // For each recorded frame, the written frame it is compared with; or
    // NOT_PLACED (silence outside the sound, a dropout, or no written frame
    // there).
    std::vector<std::ptrdiff_t> writtenAt;
    // Of this channel alone: their channels are left to the caller.
    std::vector<Dropout> dropouts;
    std::vector<Skip> skips;
};

// Follows recorded frames [first, last] of `recorded` (one channel) through
// `expected`, locking on first at the offset nearest `preferredOffset`
// (written frame = recorded frame + offset) where RUN_FRAMES match; a
// silence of MIN_DROPOUT_FRAMES is a dropout, a resync looks
// CATCH_UP_FRAMES either way, and GIVE_UP_FRAMES in a row that match
// nothing end the walk. Nothing
// where it cannot lock or gives up: the recording does not carry the written
// samples at this gain and precision.
std::optional<FollowedChannel> followChannel(std::span<const float> recorded, const ChannelExpectation& expected,
                                             std::size_t first, std::size_t last, std::ptrdiff_t preferredOffset);

} // namespace sonivex::pathcheck::detail
