#include "audio/level.h"

#include "audio/wave.h"

#include <cmath>

namespace sonivex::audio {

namespace {

// The level always goes to the first device by number, never to the stream's
// handle, so it works whether or not the stream is open.
constexpr std::uint32_t LEVEL_DEVICE = 0;
constexpr std::uint32_t CHANNEL_SHIFT = 65'536;

} // namespace

std::uint32_t levelVolumeFor(int position)
{
    // Written as e^(ln 10 * p/20) in double: this is the rounding the table of
    // volumes was computed with, and the quotient is truncated, never rounded.
    const double attenuation = std::exp(std::log(10.0) * (position * DB_PER_POSITION));
    return static_cast<std::uint32_t>(std::trunc(LEVEL_MAX / attenuation));
}

std::uint32_t bothChannels(std::uint32_t oneChannel)
{
    return oneChannel * CHANNEL_SHIFT + oneChannel;
}

std::string levelLabel(int position)
{
    return std::to_string(position);
}

void OutputLevel::applyPosition(int position)
{
    LevelVolume = levelVolumeFor(position);
    Volume = bothChannels(LevelVolume);
    waveOutSetVolume(LEVEL_DEVICE, Volume);
}

void OutputLevel::SaveAndPresetVolume(int position)
{
    waveOutGetVolume(LEVEL_DEVICE, &SavedVolume);
    applyPosition(position);
}

} // namespace sonivex::audio
