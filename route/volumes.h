// The gains a PipeWire node applies, from its Props, as its converter
// (spa/plugins/audioconvert) applies them:
// - to the samples it passes on: the master volume times the soft volumes
//   where someone set them (a device with a hardware mixer takes its share
//   in hardware and leaves the rest as soft volumes), else times the channel
//   volumes; the matching mute;
// - to its monitor ports: the monitor volumes, times the channel volumes
//   where monitor.channel-volumes is set (a null sink sets it), never the
//   master volume.
// Props do not say whether soft volumes were set: soft volumes of exactly 1
// beside other channel volumes are also what a node shows that applies its
// channel volumes itself. Only a node a device made can have a hardware
// share, so only there is that case left open.
//
// Pure functions; any thread.
#pragma once

#include "route/graph.h"

#include <vector>

namespace sonivex::route {

struct Gains {
    std::vector<float> perChannel;
    bool muted = false;

    bool operator==(const Gains&) const = default;
};

// Not muted, and every channel's gain exactly 1.
bool isUnity(const Gains& gains);

// Where the node's channel volumes act.
enum class VolumeSplitKind {
    Software, // all of them on the samples
    Shared,   // the soft volumes on the samples, the rest in hardware
    Unclear,  // all on the samples, or all in hardware: Props cannot tell
};

struct VolumeSplit {
    VolumeSplitKind kind = VolumeSplitKind::Software;
    // On the samples (for Unclear: if they all act there).
    Gains software;
    // In the device, after the samples (for Unclear: if they all act there).
    Gains hardware;
};

// `fromDevice`: the node was made by a device (its device.id property),
// whose mixer may take a share in hardware.
VolumeSplit volumeSplit(const NodeProps& props, bool fromDevice);

Gains monitorGains(const NodeProps& props);

// Each channel's gain times the other's, muted where either is; a single
// gain stands for every channel, and the longer side sets the count.
Gains combined(const Gains& a, const Gains& b);

} // namespace sonivex::route
