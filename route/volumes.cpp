/*
 * Works out from a node's Props which gains act on the samples, in hardware, and on the monitor
 * ports. volumeSplit and monitorGains each fill in missing lists with gains of 1, and `combined`
 * merges the gains of two stages. Comparisons with 1 and between volume lists are exact, so a gain
 * a hair off 1 counts as a change.
 */
#include "route/volumes.h"

#include <algorithm>
#include <cstddef>

namespace sonivex::route {

namespace {

bool allOne(const std::vector<float>& v)
{
    // An empty list passes, so gains without channels that are not muted count as unity.
    return std::all_of(v.begin(), v.end(), [](float g) { return g == 1.0F; });
}

std::vector<float> scaled(float by, const std::vector<float>& v)
{
    std::vector<float> out = v;
    for (float& g : out)
        g *= by;
    return out;
}

// channel / soft, channel by channel: what the hardware takes.
std::vector<float> quotient(const std::vector<float>& total, const std::vector<float>& soft)
{
    std::vector<float> out(total.size(), 1.0F);
    for (std::size_t i = 0; i < total.size(); ++i) {
        const float s = i < soft.size() ? soft[i] : 1.0F;
        // With total 0.5 and soft 0.8 the hardware takes 0.625. A soft volume of 0 cannot be
        // divided by and has already silenced the channel, so the hardware share is put at 1.
        out[i] = s == 0.0F ? 1.0F : total[i] / s;
    }
    return out;
}

} // namespace

bool isUnity(const Gains& gains)
{
    return !gains.muted && allOne(gains.perChannel);
}

VolumeSplit volumeSplit(const NodeProps& props, bool fromDevice)
{
    const std::vector<float> channel = props.channelVolumes.empty() ? std::vector<float>{1.0F} : props.channelVolumes;
    const bool softGiven = !props.softVolumes.empty();
    const bool sameAsChannel = !softGiven || props.softVolumes == channel;
    VolumeSplit split;
    if (sameAsChannel || !fromDevice) {
        // Equal, the node applies them either way; with no device behind
        // it, nothing but the node can.
        split.kind = VolumeSplitKind::Software;
        split.software = {scaled(props.volume, channel), props.mute};
        split.hardware = {std::vector<float>(channel.size(), 1.0F), false};
        return split;
    }
    // Reached only for a device's node whose soft volumes differ from its channel volumes. Both
    // readings are filled in whole: they are alternatives, not to be multiplied together.
    if (allOne(props.softVolumes) && !props.softMute) {
        split.kind = VolumeSplitKind::Unclear;
        split.software = {scaled(props.volume, channel), props.mute};
        split.hardware = {channel, props.mute};
        return split;
    }
    split.kind = VolumeSplitKind::Shared;
    split.software = {scaled(props.volume, props.softVolumes), props.softMute};
    // The hardware is marked muted only where the soft mute is not set, so one mute is not told on
    // both sides.
    split.hardware = {quotient(channel, props.softVolumes), props.mute && !props.softMute};
    return split;
}

Gains monitorGains(const NodeProps& props)
{
    std::vector<float> gains = props.monitorVolumes.empty() ? std::vector<float>{1.0F} : props.monitorVolumes;
    bool muted = props.monitorMute;
    // An unset value counts as false, and then neither the channel volumes nor the node's mute
    // reach the monitor.
    if (props.monitorChannelVolumes.value_or(false)) {
        const Gains channel{props.channelVolumes, props.mute};
        const Gains result = combined({gains, muted}, channel);
        return result;
    }
    return {gains, muted};
}

Gains combined(const Gains& a, const Gains& b)
{
    const std::size_t n = std::max(a.perChannel.size(), b.perChannel.size());
    Gains out{std::vector<float>(n, 1.0F), a.muted || b.muted};
    for (std::size_t i = 0; i < n; ++i) {
        // {0.5} with {0.8, 0.6} gives {0.4, 0.3}. A shorter list of two or more gains is not
        // stretched: its missing channels count as 1.
        const float x = i < a.perChannel.size() ? a.perChannel[i] : (a.perChannel.size() == 1 ? a.perChannel[0] : 1.0F);
        const float y = i < b.perChannel.size() ? b.perChannel[i] : (b.perChannel.size() == 1 ? b.perChannel[0] : 1.0F);
        out.perChannel[i] = x * y;
    }
    return out;
}

} // namespace sonivex::route
