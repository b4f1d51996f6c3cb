// How long the path check records, and which of the recorded samples it
// compares. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sonivex::pathcheck {

// The time compared, and the time recorded before it and left out: frames
// heard then may have been written before the check began (two buffers
// queued and the server's own buffer, about 0.4 s).
inline constexpr double CHECK_SECONDS = 3.0;
inline constexpr double LEAD_SECONDS = 0.5;
inline constexpr double RECORDED_SECONDS = LEAD_SECONDS + CHECK_SECONDS;
// A source that has not delivered the whole recording by this many times
// its length, and a second more, has stalled.
inline constexpr int RECORDING_DEADLINE_FACTOR = 2;
inline constexpr double DEADLINE_SLACK_SECONDS = 1.0;
inline constexpr double RECORDING_DEADLINE_SECONDS = RECORDED_SECONDS * RECORDING_DEADLINE_FACTOR + DEADLINE_SLACK_SECONDS;

// The frames in `seconds` at `rateHz`, to the nearest.
std::size_t framesIn(double seconds, std::uint32_t rateHz);

// Interleaved stereo samples [begin, end).
struct SampleRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const SampleRange&) const = default;
};

// The samples of a recording at `rateHz` that the check compares: those
// after the lead, as far as `writtenFrames` can cover, since the comparison
// needs a frame written beyond the last one recorded (the tap's frames
// cover them all at 44,100 and 48,000 Hz); nothing when the recording holds
// less than the lead and the time compared, or no frame was written.
std::optional<SampleRange> comparedSamples(std::size_t recordedSamples, std::size_t writtenFrames,
                                           std::uint32_t rateHz);

} // namespace sonivex::pathcheck
