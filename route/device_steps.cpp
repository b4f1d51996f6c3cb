/*
 * Judges what a route's last node does to the samples and lists it as steps, each with a verdict.
 * deviceSteps runs the helpers in a fixed order, volume, rate, format with channels, then dither,
 * and each appends to the same list. A helper that lacks the data it needs appends an Unknown step
 * instead of leaving it out, so a gap in the graph is not mistaken for an identity. A codec or
 * network step follows only for those kinds of node.
 */
#include "route/device_steps.h"

#include "route/codec.h"
#include "route/node_kind.h"
#include "route/sample_format.h"
#include "route/volumes.h"

namespace sonivex::route {

namespace {

// Only the kind is set; the other fields keep their defaults until the caller fills in those that
// belong to that kind.
Effect effectOf(EffectKind kind)
{
    Effect e;
    e.kind = kind;
    return e;
}

void addVolume(std::vector<Step>& steps, const Node& device)
{
    if (!device.props) {
        steps.push_back({StepKind::Volume, StepVerdict::Unknown, effectOf(EffectKind::VolumeUnclear)});
        return;
    }
    const NodeProps& props = *device.props;
    const VolumeSplit split = volumeSplit(props, device.has("device.id"));
    if (split.kind == VolumeSplitKind::Unclear) {
        Effect e = effectOf(EffectKind::VolumeUnclear);
        // The gains are passed on even though it is unclear where they act, so that the words can
        // still name them.
        e.gains = split.hardware;
        steps.push_back({StepKind::Volume, StepVerdict::Unknown, e});
        return;
    }
    // There is a software volume step even at unity, while a hardware step is added only when it
    // changes something.
    Step software{StepKind::Volume, StepVerdict::Identity, std::nullopt};
    if (!isUnity(split.software)) {
        Effect e = effectOf(EffectKind::Scaled);
        e.gains = split.software;
        software = {StepKind::Volume, StepVerdict::Changes, e};
        // True only when the monitor applies exactly the gains the samples get; with any other
        // gains a recording of the monitor would not show this volume.
        software.seenAtMonitor = monitorGains(props) == split.software;
    }
    steps.push_back(software);
    if (split.kind == VolumeSplitKind::Shared && !isUnity(split.hardware)) {
        Effect e = effectOf(EffectKind::HardwareVolume);
        e.gains = split.hardware;
        steps.push_back({StepKind::HardwareVolume, StepVerdict::Changes, e});
    }
}

void addRate(std::vector<Step>& steps, const Node& device, const std::optional<AudioFormat>& origin,
             std::optional<std::uint32_t> arriving)
{
    // A rate of 0 counts as not known, like a missing format.
    if (!device.format || device.format->rateHz == 0) {
        steps.push_back({StepKind::Rate, StepVerdict::Unknown, effectOf(EffectKind::RateUnseen)});
        return;
    }
    const std::uint32_t rate = device.format->rateHz;
    // Without the graph's rate, a rate unlike the stream's still shows a
    // conversion somewhere; an equal one may hide two.
    const std::optional<std::uint32_t> from = arriving ? arriving : origin ? std::optional(origin->rateHz) : std::nullopt;
    // With 48,000 arriving and a device at 44,100 this is a resampling. With no arriving rate, a
    // stream and a device both at 44,100 end as Unknown below, since a graph at 48,000 between
    // them would convert twice.
    if (from && *from != rate) {
        Effect e = effectOf(EffectKind::Resampled);
        e.fromHz = *from;
        e.toHz = rate;
        steps.push_back({StepKind::Rate, StepVerdict::Changes, e});
    } else if (arriving) {
        steps.push_back({StepKind::Rate, StepVerdict::Identity, std::nullopt});
    } else {
        steps.push_back({StepKind::Rate, StepVerdict::Unknown, effectOf(EffectKind::RateUnseen)});
    }
}

void addFormat(std::vector<Step>& steps, const Node& device, const std::optional<AudioFormat>& origin)
{
    // Starts as the unseen case with whatever formats are known; the switch below changes the kind
    // once the two can be compared.
    Effect e = effectOf(EffectKind::FormatUnseen);
    if (origin)
        e.fromFormat = origin->sampleFormat;
    if (device.format)
        e.toFormat = device.format->sampleFormat;
    // Returns before the channel check, so with either format missing there is no Channels step at
    // all.
    if (!origin || !device.format) {
        steps.push_back({StepKind::Format, StepVerdict::Unknown, e});
        return;
    }
    switch (formatChange(origin->sampleFormat, device.format->sampleFormat)) {
    case FormatChange::Same:
        steps.push_back({StepKind::Format, StepVerdict::Identity, std::nullopt});
        break;
    case FormatChange::Widening:
        e.kind = EffectKind::Widened;
        // Identity because no value is lost, yet the effect goes along so that the change of
        // format can be mentioned.
        steps.push_back({StepKind::Format, StepVerdict::Identity, e});
        break;
    case FormatChange::Narrowing:
        e.kind = EffectKind::Narrowed;
        steps.push_back({StepKind::Format, StepVerdict::Changes, e});
        break;
    case FormatChange::Unknown:
        steps.push_back({StepKind::Format, StepVerdict::Unknown, e});
        break;
    }
    const std::uint32_t from = origin->channels;
    const std::uint32_t to = device.format->channels;
    // A count of 0 means it was not reported, so two zeros are Unknown and not equal.
    if (from == 0 || to == 0)
        steps.push_back({StepKind::Channels, StepVerdict::Unknown, std::nullopt});
    else if (from == to)
        steps.push_back({StepKind::Channels, StepVerdict::Identity, std::nullopt});
    else {
        Effect remix = effectOf(EffectKind::Remixed);
        remix.fromChannels = from;
        remix.toChannels = to;
        steps.push_back({StepKind::Channels, StepVerdict::Changes, remix});
    }
}

void addDither(std::vector<Step>& steps, const Node& device)
{
    if (!device.props) {
        steps.push_back({StepKind::Dither, StepVerdict::Unknown, std::nullopt});
        return;
    }
    const NodeProps& p = *device.props;
    // An empty method and "none" both mean no method. Noise alone still counts as dither: "none"
    // with a noise of 2 gives a Changes step named "noise".
    const bool method = !p.ditherMethod.empty() && p.ditherMethod != "none";
    if (method || p.ditherNoise.value_or(0) > 0) {
        Effect e = effectOf(EffectKind::Dithered);
        e.name = method ? p.ditherMethod : "noise";
        steps.push_back({StepKind::Dither, StepVerdict::Changes, e});
    } else {
        steps.push_back({StepKind::Dither, StepVerdict::Identity, std::nullopt});
    }
}

} // namespace

std::vector<Step> deviceSteps(const Node& device, const std::optional<AudioFormat>& origin,
                              std::optional<std::uint32_t> arrivingRateHz)
{
    std::vector<Step> steps;
    addVolume(steps, device);
    addRate(steps, device, origin, arrivingRateHz);
    addFormat(steps, device, origin);
    addDither(steps, device);
    const NodeKind kind = nodeKind(device.properties);
    if (kind == NodeKind::BluetoothDevice) {
        Effect e = effectOf(EffectKind::Coded);
        // Without a codec property the name stays empty and the loss unset, but the step is still
        // added as a change.
        if (const auto codec = bluetoothCodec(device.property("api.bluez5.codec"))) {
            e.name = codec->name;
            e.lossy = codec->lossy;
        }
        e.profile = bluetoothProfile(device.property("api.bluez5.profile"));
        // Every codec Bluetooth carries is lossy, a named one or not.
        steps.push_back({StepKind::Codec, StepVerdict::Changes, e});
    }
    // Added after the steps above, which describe only what happens on this side of the network.
    if (kind == NodeKind::NetworkSink)
        steps.push_back({StepKind::Network, StepVerdict::Unknown, effectOf(EffectKind::LeavesMachine)});
    return steps;
}

} // namespace sonivex::route
