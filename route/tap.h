// Where a recording can last hear a route before its device, and what
// happens after that place. The last tap is the monitor of the device's own
// sink: the node where the route ends. What that node then does (its
// volume, unless its monitor carries it; its resampler, format conversion
// and dither; a codec; the network) no recording of the monitor sees, so
// the samples can be said to reach the device unchanged only where the
// recording says so and every step after the tap is a known identity.
//
// Pure function; any thread.
#pragma once

#include "route/device_steps.h"
#include "route/graph.h"
#include "route/route.h"

#include <optional>
#include <string>
#include <vector>

namespace sonivex::route {

struct TapPlan {
    // The node whose monitor is the last tap, by id and as a user reads it.
    ObjectId node = 0;
    std::string name;
    // Every step after the tap, in the order the samples take them.
    std::vector<Step> afterTap;
    // Every step after the tap but the hardware volume is a known identity.
    // The hardware volume acts in the device after it took the samples,
    // which are unchanged by it; the words name it all the same.
    bool samplesUnchangedAfterTap = false;
};

// Nothing for a route that reaches no device (it leads nowhere, loops or
// is lost).
std::optional<TapPlan> lastTap(const Route& route);

// Whether an effect keeps every sample (a lossless widening; a hardware
// volume, which acts after the samples), changes them, or cannot be judged
// from the graph (a volume, rate or format it does not show, a node of a
// kind this program does not know, the network).
StepVerdict verdictOf(EffectKind kind);

// Something a hop does to the samples before the last tap that is not known
// to keep them: on the way to the device's own sink, and what that sink does
// before its monitor (other streams mixed in, a volume its monitor
// carries). On a route that reaches no device, everything on it.
struct Change {
    std::string hop;
    Effect effect;
    StepVerdict verdict = StepVerdict::Unknown;
};

std::vector<Change> changesBeforeTap(const Route& route);

} // namespace sonivex::route
