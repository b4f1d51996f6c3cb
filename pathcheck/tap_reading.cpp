#include "pathcheck/tap_reading.h"

#include "units/figures.h"

#include <vector>

namespace sonivex::pathcheck {

namespace {

constexpr char DEVICE[] = "the device";

TapReading atDevice(std::string note)
{
    return {DEVICE, std::move(note), true};
}

TapReading before(const RecordedAt& r, std::string note, bool changedAfter = false)
{
    return {r.description, std::move(note), false, changedAfter};
}

// What the graph shows changing the samples on the way to the last tap:
// a measured change there is theirs, so the words name them.
std::string changesBefore(const audio::OutputPath::Route& route)
{
    if (route.beforeTap.empty())
        return {};
    std::string s = " Before this monitor, the graph shows:";
    for (const std::string& change : route.beforeTap)
        s += "\n\u2022 " + change;
    return s;
}

// The stream's sink passes the samples on: what its monitor holds, and
// where to record instead.
std::string passesOnNote(const audio::OutputPath::PassedOn& on)
{
    using Through = audio::OutputPath::PassedOn::Through;
    const std::string to = on.to.empty() ? std::string("another sink") : units::namesText(on.to);
    std::string s = on.through == Through::Filter
                        ? "This sink is a filter: it passes the samples on to " + to +
                              " after processing them, and its monitor holds them before that."
                        : "This sink is a combine sink: it passes the samples on to " + to +
                              ", each at its own rate and volume, and its monitor holds them before that.";
    if (on.through == Through::Filter && on.monitors.size() == 1)
        s += " Record the monitor of " + to + " to check what reaches its device.";
    return s;
}

// What the steps after the place recorded, changing the samples or not
// known to keep them, leave the device.
std::string soTheDevice(bool changed)
{
    return changed ? " So the device does not get the samples as they were recorded."
                   : " So whether the device gets the samples as they were recorded is not known.";
}

// What the sink does after a monitor that stands for its device otherwise.
TapReading afterSinkStep(const RecordedAt& r, const audio::OutputPath::SinkStep& step)
{
    return before(r, step.sentence + soTheDevice(step.changesSamples), step.changesSamples);
}

// On PulseAudio, where no route is known: libpulse's facts of the stream's
// sink.
TapReading withoutRoute(const RecordedAt& r)
{
    const auto& passedOn = r.path ? r.path->passedOn : std::nullopt;
    const auto& step = r.path ? r.path->sinkStep : std::nullopt;
    if (r.monitorOfStreamSink) {
        if (passedOn)
            return before(r, passesOnNote(*passedOn));
        return step ? afterSinkStep(r, *step) : atDevice({});
    }
    if (r.source == lastTapOf(r.path))
        return atDevice({});
    return before(r, "This monitor is not that of the sink the signal plays to.");
}

} // namespace

std::string lastTapOf(const std::optional<audio::OutputPath>& path)
{
    if (!path)
        return {};
    if (path->route)
        return path->route->lastTapSource;
    const auto& passedOn = path->passedOn;
    // A combine sink's samples reach several devices: no one monitor stands
    // for them.
    if (passedOn && passedOn->through == audio::OutputPath::PassedOn::Through::Filter &&
        passedOn->monitors.size() == 1)
        return passedOn->monitors.front();
    return {};
}

TapReading readTap(const RecordedAt& r)
{
    if (!r.monitor)
        return {r.description,
                "If this input is looped from the device's output, it heard what left the device: the one proof "
                "past the device. Whatever else the loop does (an analogue stage, another converter) is in the "
                "recording too.",
                false,
                false};
    const bool routeKnown = r.path && r.path->route;
    if (!routeKnown && !r.onPipeWire)
        return withoutRoute(r);
    if (!routeKnown)
        return before(r, "PipeWire's graph was not seen, so what the sink does after its monitor (its own volume, "
                         "resampler and format conversion) is not known, nor where its sound goes.");
    const audio::OutputPath::Route& route = *r.path->route;
    if (route.lastTapSource.empty())
        return before(r, "The route (" + route.line + ") reaches no device the graph shows, so what reached this "
                         "monitor is all the check can say.");
    if (r.source != route.lastTapSource)
        return before(r, "This monitor is not the last place before the device: the route goes on (" + route.line +
                             "). Record the monitor of the device's own sink to check what reaches the device.");
    const std::string changes = changesBefore(route);
    if (route.unchangedAfterTap == true)
        return atDevice(route.afterTap + changes);
    const bool changed = route.unchangedAfterTap == false;
    return before(r, route.afterTap + soTheDevice(changed) + changes, changed);
}

std::string headingAt(std::string_view verdictHeading, const TapReading& tap)
{
    std::string s(verdictHeading);
    if (tap.atDevice)
        return s;
    s += " at " + tap.where;
    if (tap.changedAfter)
        s += "; changed after it";
    return s;
}

} // namespace sonivex::pathcheck
