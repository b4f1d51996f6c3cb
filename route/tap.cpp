/*
 * Splits what a route does to the samples at the monitor of its final node. lastTap collects the
 * end steps that the monitor does not show, and changesBeforeTap the effects ahead of it that are
 * not known to keep the samples. Both divide the end steps by seenAtMonitor, and the second relies
 * on the order in which the route walk fills the last hop's effects.
 */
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
    // True for an empty list as well. One step of Unknown verdict is enough to make it false,
    // unless it is the hardware volume.
    plan.samplesUnchangedAfterTap = std::all_of(plan.afterTap.begin(), plan.afterTap.end(), [](const Step& s) {
        return s.kind == StepKind::HardwareVolume || s.verdict == StepVerdict::Identity;
    });
    return plan;
}

StepVerdict verdictOf(EffectKind kind)
{
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // kind is added. Until it is listed, such a kind counts as Changes.
    switch (kind) {
    case EffectKind::Widened:
    case EffectKind::HardwareVolume:
        return StepVerdict::Identity;
    case EffectKind::RateUnseen:
    case EffectKind::VolumeUnclear:
    case EffectKind::FormatUnseen:
    case EffectKind::LeavesMachine:
    case EffectKind::CannotJudge:
        return StepVerdict::Unknown;
    case EffectKind::Resampled:
    case EffectKind::Scaled:
    case EffectKind::Narrowed:
    case EffectKind::Remixed:
    case EffectKind::Dithered:
    case EffectKind::Processed:
    case EffectKind::Mixed:
    case EffectKind::Coded:
        break;
    }
    return StepVerdict::Changes;
}

std::vector<Change> changesBeforeTap(const Route& route)
{
    const bool reachesDevice = lastTap(route).has_value();
    std::vector<Change> changes;
    const auto add = [&changes](const Hop& hop, const Effect& effect) {
        const StepVerdict verdict = verdictOf(effect.kind);
        // Unknown is kept beside Changes: only a known identity is dropped.
        if (verdict != StepVerdict::Identity)
            changes.push_back({hop.name, effect, verdict});
    };
    for (std::size_t i = 0; i < route.hops.size(); ++i) {
        const Hop& hop = route.hops[i];
        if (!reachesDevice || i + 1 < route.hops.size()) {
            for (const Effect& e : hop.effects)
                add(hop, e);
            continue;
        }
        // The device's hop carries its steps' effects last, after what
        // happened as the samples entered it.
        const auto stepEffects = static_cast<std::size_t>(std::count_if(
            route.endSteps.begin(), route.endSteps.end(), [](const Step& s) { return s.effect.has_value(); }));
        // With three effects, two of them from steps, only k = 0 passes. The sum avoids a
        // subtraction that would wrap below zero in an unsigned type.
        for (std::size_t k = 0; k + stepEffects < hop.effects.size(); ++k)
            add(hop, hop.effects[k]);
        // Read from the steps themselves, since the hop's copies of the effects do not tell what
        // the monitor sees.
        for (const Step& step : route.endSteps)
            if (step.seenAtMonitor && step.effect)
                add(hop, *step.effect);
    }
    return changes;
}

} // namespace sonivex::route
