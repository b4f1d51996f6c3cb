// The route from a stream node to the nodes where its sound ends, hop by
// hop, and what each hop does to the samples, as far as the graph shows.
// The samples go on from a node through:
// - a sink (a null sink, node.virtual or not): its monitor ports' links, as
//   an effects program's sink or a loopback's capture reads them;
// - one side of a filter-chain, a loopback or another linked group: the
//   group's other side (node.link-group), and that side's links;
// - a pw_filter or any other node: its output ports' links.
// They end at an ALSA device, a Bluetooth device or a network sink, or at a
// node that carries them nowhere. A branch into a recording stream that
// carries nothing on (a meter, this program's own path check) is no route.
//
// Pure functions; any thread.
#pragma once

#include "route/device_steps.h"
#include "route/effect.h"
#include "route/graph.h"
#include "route/node_kind.h"

#include <optional>
#include <string>
#include <vector>

namespace sonivex::route {

struct Hop {
    // The node the samples enter; for a group, every node of it.
    ObjectId node = 0;
    std::vector<ObjectId> members;
    NodeKind kind = NodeKind::Unknown;
    // As a user reads it: the node's description, nick or name.
    std::string name;
    // The node's negotiated format, where the graph shows it.
    std::optional<AudioFormat> format;
    std::vector<Effect> effects;
};

enum class RouteEnd {
    AlsaDevice,
    BluetoothDevice,
    NetworkSink,
    LeadsNowhere, // the last hop carries the samples to no node
    Loop,         // the links lead back to a hop already on the route
    Lost,         // a link to a node the snapshot does not hold
};

struct Route {
    // The first hop is the stream's own.
    std::vector<Hop> hops;
    RouteEnd end = RouteEnd::LeadsNowhere;
    // The last hop's steps, where it is a device or a network sink.
    std::vector<Step> endSteps;
};

// Every route from the stream node, or none where the graph holds no node
// of that id.
std::vector<Route> routesFrom(const Graph& graph, ObjectId stream);

// Every route a stream of `origin`'s format, named `streamName`, would take
// from the sink `sink` before it plays: the same walk, from a first hop that
// is not in the graph yet, at a graph rate not known yet. None where the
// graph holds no node of that id.
std::vector<Route> routesFromSink(const Graph& graph, ObjectId sink, const AudioFormat& origin,
                                  const std::string& streamName);

// The name of a node as a user reads it: a stream by its program's name.
std::string displayName(const Node& node);

} // namespace sonivex::route
