#include "route/tap.h"

#include <algorithm>

namespace sonivex::route {

std::optional<TapPlan> lastTap(const Route& route)
{
    if (route.hops.empty() || (route.end != RouteEnd::AlsaDevice && route.end != RouteEnd::BluetoothDevice &&
                               route.end != RouteEnd::NetworkSink))
        return std::nullopt;
    const Hop& device = route.hops.back();
    TapPlan plan;
    plan.node = device.node;
    plan.name = device.name;
    for (const Step& step : route.endSteps)
        if (!step.seenAtMonitor)
            plan.afterTap.push_back(step);
    plan.samplesUnchangedAfterTap = std::all_of(plan.afterTap.begin(), plan.afterTap.end(), [](const Step& s) {
        return s.kind == StepKind::HardwareVolume || s.verdict == StepVerdict::Identity;
    });
    return plan;
}

} // namespace sonivex::route
