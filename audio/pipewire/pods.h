// A node's Format and Props params, as PipeWire sends them, read into the
// route's plain values.
//
// Pure functions; any thread (the pods are the caller's).
#pragma once

#include "route/graph.h"

#include <cstdint>
#include <optional>
#include <vector>

struct spa_pod;

namespace sonivex::audio::pipewire {

// The raw audio format, by its SPA name; nothing for another media type.
std::optional<route::AudioFormat> formatFrom(const spa_pod* format);

// Merges one Props object into `props`: only what it carries. An adapter
// sends two (its converter's and its device's), each with its own part.
void mergeProps(const spa_pod* param, route::NodeProps& props);

// The driver's id and the rate of its clock from one profiler sample,
// nothing where the sample holds no clock.
struct DriverClock {
    std::uint32_t driver = 0;
    std::uint32_t rateHz = 0;
    std::vector<std::uint32_t> followers;
};
std::vector<DriverClock> clocksFrom(const spa_pod* profile);

} // namespace sonivex::audio::pipewire
