/*
 * Applies the volume to samples in one function and to finished spectrum levels in the other,
 * averaging the channels by power in both.
 */
#include "pathcheck/at_stream_volume.h"

#include "pathcheck/path_check.h"
#include "synth/synth.h"
#include "units/decibels.h"

namespace sonivex::pathcheck {

double rmsDbfsAtVolume(std::span<const synth::Frame> written, const synth::ChannelGains& volume)
{
    double energy = 0.0;
    for (const synth::Frame& f : written) {
        const double l = f.left / static_cast<double>(INT16_FULL_SCALE) * volume.left;
        const double r = f.right / static_cast<double>(INT16_FULL_SCALE) * volume.right;
        energy += l * l + r * r;
    }
    // The energy sums both channels, so the divisor counts samples, not frames.
    return units::rmsDbfs(energy, written.size() * synth::CHANNELS);
}

void toStreamVolume(Spectrum& written, const synth::ChannelGains& volume)
{
    // Gains of 1 and 0 average to a power gain of 0.5, about -3 dB.
    const double db = units::powerDb((volume.left * volume.left + volume.right * volume.right) / synth::CHANNELS);
    for (double& level : written.levelDbfs)
        level += db;
}

} // namespace sonivex::pathcheck
