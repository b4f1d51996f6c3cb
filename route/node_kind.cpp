/*
 * Sorts a node into one kind from its properties alone. The tests run from the most specific
 * evidence to the most general and the first match wins, so their order is part of the result.
 */
#include "route/node_kind.h"

#include <string_view>

namespace sonivex::route {

namespace {

// The view points into the map, which must outlive it; a missing key reads as empty and so fails
// the comparisons below.
std::string_view get(const std::map<std::string, std::string>& p, const std::string& key)
{
    const auto found = p.find(key);
    return found == p.end() ? std::string_view() : std::string_view(found->second);
}

bool isTrue(std::string_view v)
{
    return v == "true" || v == "1";
}

} // namespace

NodeKind nodeKind(const std::map<std::string, std::string>& p)
{
    // What leaves the machine first: a network sink may carry any other
    // device's properties.
    if (isTrue(get(p, "node.network")))
        return NodeKind::NetworkSink;
    const std::string_view api = get(p, "device.api");
    const std::string_view factory = get(p, "factory.name");
    if (api == "bluez5" || get(p, "device.bus") == "bluetooth" || p.count("api.bluez5.codec") != 0 ||
        factory.starts_with("api.bluez5."))
        return NodeKind::BluetoothDevice;
    if (api == "alsa" || factory.starts_with("api.alsa."))
        return NodeKind::AlsaDevice;
    // Tested before the media class, since a filter chain or loopback can also present itself as
    // "Audio/Sink" and would otherwise pass for a plain virtual sink.
    const std::string_view group = get(p, "node.link-group");
    if (group.starts_with("filter-chain-"))
        return NodeKind::FilterChain;
    if (group.starts_with("loopback-"))
        return NodeKind::Loopback;
    if (!group.empty())
        return NodeKind::LinkedGroup;
    const std::string_view mediaClass = get(p, "media.class");
    // Hardware, Bluetooth and network sinks have returned by now, so a sink that gets here is
    // taken as virtual.
    if (mediaClass == "Audio/Sink" || mediaClass == "Audio/Duplex")
        return NodeKind::VirtualSink;
    if (mediaClass.starts_with("Stream/Output/Audio"))
        return NodeKind::PlaybackStream;
    if (mediaClass.starts_with("Stream/Input/Audio"))
        return NodeKind::CaptureStream;
    if (get(p, "media.category") == "Filter")
        return NodeKind::Filter;
    return NodeKind::Unknown;
}

} // namespace sonivex::route
