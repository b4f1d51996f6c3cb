/*
 * Turns seconds into frame counts and cuts the comparable stretch out of an interleaved recording.
 */
#include "pathcheck/recording_plan.h"

#include "synth/synth.h"

#include <algorithm>
#include <cmath>

namespace sonivex::pathcheck {

std::size_t framesIn(double seconds, std::uint32_t rateHz)
{
    return static_cast<std::size_t>(std::lround(seconds * rateHz));
}

std::optional<SampleRange> comparedSamples(std::size_t recordedSamples, std::size_t writtenFrames,
                                           std::uint32_t rateHz)
{
    // Keeps both unsigned subtractions below from wrapping: the recording is longer than the lead,
    // and writtenFrames is at least 1.
    if (writtenFrames == 0 || recordedSamples < framesIn(RECORDED_SECONDS, rateHz) * synth::CHANNELS)
        return std::nullopt;
    const std::size_t lead = framesIn(LEAD_SECONDS, rateHz) * synth::CHANNELS;
    const std::size_t covered = (writtenFrames - 1) * synth::CHANNELS;
    // At 48,000 Hz, 336,000 recorded samples give [48000, 336000) once 144,001 frames are written.
    return SampleRange{lead, lead + std::min(recordedSamples - lead, covered)};
}

} // namespace sonivex::pathcheck
