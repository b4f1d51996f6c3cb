/*
 * Walks the links of a graph snapshot depth first and writes down one Route for each branch. A
 * Walk makes the first hop in start or startBefore; from there goOn and enter call each other,
 * goOn finding the nodes a hop leads to, and enter judging one of them, adding its hop and either
 * ending the route or going on. The route and the last known graph rate travel as arguments, so
 * branches do not disturb one another, and finished routes gather in one shared list. Walk holds
 * the graph by reference, so the graph must outlive it.
 */
#include "route/route.h"

#include "route/volumes.h"

#include <algorithm>

namespace sonivex::route {

namespace {

bool contains(const std::vector<ObjectId>& ids, ObjectId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void addOnce(std::vector<ObjectId>& ids, ObjectId id)
{
    // Keeps the order in which ids were first seen, which becomes the order of members, branches
    // and so routes.
    if (!contains(ids, id))
        ids.push_back(id);
}

Effect effectOf(EffectKind kind)
{
    Effect e;
    e.kind = kind;
    return e;
}

bool isSink(NodeKind kind)
{
    // Devices are left out although they take samples too: enter ends the route at them before
    // their exits are asked for.
    return kind == NodeKind::VirtualSink;
}

bool isEnd(NodeKind kind)
{
    return kind == NodeKind::AlsaDevice || kind == NodeKind::BluetoothDevice || kind == NodeKind::NetworkSink;
}

RouteEnd endOf(NodeKind kind)
{
    switch (kind) {
    case NodeKind::AlsaDevice:
        return RouteEnd::AlsaDevice;
    case NodeKind::BluetoothDevice:
        return RouteEnd::BluetoothDevice;
    // enter calls this only after isEnd held, so what is left here is a network sink.
    default:
        return RouteEnd::NetworkSink;
    }
}

class Walk {
public:
    Walk(const Graph& graph, std::optional<AudioFormat> origin) : graph_(graph), origin_(std::move(origin)) {}

    void start(const Node& stream)
    {
        Hop hop = hopAt(stream);
        std::optional<std::uint32_t> rate = stream.graphRateHz;
        // The stream's own rate is compared with the graph's: 44100 Hz in a graph at 48000 Hz
        // gives Resampled from 44100 to 48000. A rate of 0 or a missing one gives no effect.
        if (stream.format && rate && stream.format->rateHz != 0 && stream.format->rateHz != *rate) {
            Effect e = effectOf(EffectKind::Resampled);
            e.fromHz = stream.format->rateHz;
            e.toHz = *rate;
            hop.effects.push_back(e);
        }
        Route route;
        route.hops.push_back(hop);
        goOn(route, hop, rate);
    }

    void startBefore(const Node& sink, const std::string& streamName)
    {
        Hop hop;
        hop.kind = NodeKind::PlaybackStream;
        hop.name = streamName;
        hop.format = origin_;
        Route route;
        route.hops.push_back(hop);
        // The made-up first hop has no members, so the loop check cannot match it, and the empty
        // `from` makes every node already linked into the sink count as mixed in. With no rate
        // given, enter adds no Resampled effect at this sink and takes over the sink's own graph
        // rate, if it has one.
        enter(route, sink.id, {}, std::nullopt);
    }

    std::vector<Route> routes;

private:
    const Graph& graph_;
    std::optional<AudioFormat> origin_;

    std::vector<ObjectId> membersOf(const Node& node) const
    {
        const std::string group = node.property("node.link-group");
        if (group.empty())
            return {node.id};
        // The entered node comes first; the loop below meets it again, which addOnce absorbs.
        std::vector<ObjectId> members{node.id};
        for (const auto& [id, other] : graph_.nodes)
            if (other.property("node.link-group") == group)
                addOnce(members, id);
        return members;
    }

    // Leaves the effects empty: start and enter add them, in the order the samples meet them.
    Hop hopAt(const Node& node) const
    {
        Hop hop;
        hop.node = node.id;
        hop.members = membersOf(node);
        hop.kind = nodeKind(node.properties);
        hop.name = displayName(node);
        hop.format = node.format;
        return hop;
    }

    // The output ports the samples leave a hop by: a sink's monitor; a
    // group's, or any other node's, own outputs.
    std::vector<ObjectId> exits(const Hop& hop) const
    {
        // The monitor counts only for a virtual sink standing alone. A hop of several nodes leaves
        // by the group's ordinary outputs, whatever its kind.
        const bool viaMonitor = hop.members.size() == 1 && isSink(hop.kind);
        std::vector<ObjectId> ports;
        for (const auto& [id, port] : graph_.ports)
            if (port.direction == Direction::Output && contains(hop.members, port.node) &&
                port.monitor == viaMonitor)
                ports.push_back(id);
        return ports;
    }

    // The nodes the hop's exits are linked to, but for recordings that
    // carry nothing on.
    std::vector<ObjectId> nextNodes(const Hop& hop) const
    {
        const std::vector<ObjectId> ports = exits(hop);
        std::vector<ObjectId> next;
        for (const Link& link : graph_.links) {
            if (!contains(ports, link.outputPort))
                continue;
            const Node* n = graph_.node(link.inputNode);
            // A node the graph does not hold stays in the list, so that enter can end that branch
            // as Lost. Where recordings are all that is linked, the list stays empty and the route
            // leads nowhere.
            if (n != nullptr && nodeKind(n->properties) == NodeKind::CaptureStream)
                continue;
            // Left and right channels are separate links to the same node, but make one branch.
            addOnce(next, link.inputNode);
        }
        return next;
    }

    // Other nodes linked into the hop's inputs than the hop before it.
    std::size_t othersLinkedIn(const Hop& hop, const std::vector<ObjectId>& from) const
    {
        // Counts nodes, not links: another program linked in by two channels counts once. Links
        // between the group's own nodes are left out too.
        std::vector<ObjectId> others;
        for (const Link& link : graph_.links)
            if (contains(hop.members, link.inputNode) && !contains(from, link.outputNode) &&
                !contains(hop.members, link.outputNode))
                addOnce(others, link.outputNode);
        return others.size();
    }

    // The gains the nodes of a loopback or filter-chain apply as streams.
    Gains groupGains(const Hop& hop) const
    {
        // Starts from a single gain of 1, which `combined` spreads over every channel. Two members
        // at 0.5 each give 0.25. A member without Props changes nothing here, so enter asks
        // groupPropsKnown first for a loopback.
        Gains total{{1.0F}, false};
        for (const ObjectId id : hop.members) {
            const Node* n = graph_.node(id);
            if (n != nullptr && n->props)
                total = combined(total, volumeSplit(*n->props, false).software);
        }
        return total;
    }

    bool groupPropsKnown(const Hop& hop) const
    {
        return std::all_of(hop.members.begin(), hop.members.end(), [this](ObjectId id) {
            const Node* n = graph_.node(id);
            return n != nullptr && n->props.has_value();
        });
    }

    static void addGains(Hop& hop, const Gains& gains)
    {
        // A gain of exactly 1 leaves no effect; a mute is not unity and is recorded as Scaled.
        if (isUnity(gains))
            return;
        Effect e = effectOf(EffectKind::Scaled);
        e.gains = gains;
        hop.effects.push_back(e);
    }

    void goOn(const Route& route, const Hop& hop, std::optional<std::uint32_t> rate)
    {
        const std::vector<ObjectId> next = nextNodes(hop);
        if (next.empty()) {
            Route done = route;
            done.end = RouteEnd::LeadsNowhere;
            routes.push_back(done);
            return;
        }
        // enter takes the route by value, so each branch extends its own copy of the hops so far.
        for (const ObjectId id : next)
            enter(route, id, hop.members, rate);
    }

    void enter(Route route, ObjectId id, const std::vector<ObjectId>& from, std::optional<std::uint32_t> rate)
    {
        const Node* node = graph_.node(id);
        // No hop is added for the missing node: the route's last hop stays the one that linked to
        // it, and the wording in route/words.cpp counts on that. A loop ends the same way.
        if (node == nullptr) {
            route.end = RouteEnd::Lost;
            routes.push_back(route);
            return;
        }
        // Compares with all members of the earlier hops, so a return to either side of a group is
        // a loop. This is also what ends the recursion: every hop added holds a node new to the
        // route, and the graph has finitely many.
        for (const Hop& earlier : route.hops)
            if (contains(earlier.members, id)) {
                route.end = RouteEnd::Loop;
                routes.push_back(route);
                return;
            }
        Hop hop = hopAt(*node);
        // Needs both rates known. It must come before `rate` is replaced below, or there would be
        // nothing to compare with.
        if (node->graphRateHz && rate && *node->graphRateHz != *rate) {
            Effect e = effectOf(EffectKind::Resampled);
            e.fromHz = *rate;
            e.toHz = *node->graphRateHz;
            hop.effects.push_back(e);
        }
        // A node that shows no graph rate leaves the last known one in force for the nodes after
        // it.
        if (node->graphRateHz)
            rate = node->graphRateHz;
        if (const std::size_t others = othersLinkedIn(hop, from); others > 0) {
            Effect e = effectOf(EffectKind::Mixed);
            e.count = others;
            hop.effects.push_back(e);
        }
        if (isEnd(hop.kind)) {
            route.endSteps = deviceSteps(*node, origin_, rate);
            // The steps' effects go in last, after Resampled and Mixed. changesBeforeTap counts
            // them off the end of the list, so nothing may be added to a device's hop after them.
            for (const Step& step : route.endSteps)
                if (step.effect)
                    hop.effects.push_back(*step.effect);
            route.hops.push_back(hop);
            route.end = endOf(hop.kind);
            routes.push_back(route);
            return;
        }
        switch (hop.kind) {
        case NodeKind::VirtualSink:
            if (node->props) {
                NodeProps props = *node->props;
                // What Props say wins; the node's property is read only where they say nothing.
                // The change is made on a copy, as the graph is const.
                if (!props.monitorChannelVolumes)
                    props.monitorChannelVolumes = node->property("monitor.channel-volumes") == "true";
                // The samples leave a lone virtual sink by its monitor ports, so the monitor's
                // gains apply to them.
                addGains(hop, monitorGains(props));
            } else {
                // Carries no gains, which effectWords reads as a volume that is not shown.
                hop.effects.push_back(effectOf(EffectKind::VolumeUnclear));
            }
            break;
        case NodeKind::FilterChain: {
            Effect e = effectOf(EffectKind::Processed);
            e.name = hop.name;
            hop.effects.push_back(e);
            addGains(hop, groupGains(hop));
            break;
        }
        case NodeKind::Loopback:
            if (groupPropsKnown(hop))
                addGains(hop, groupGains(hop));
            else
                hop.effects.push_back(effectOf(EffectKind::VolumeUnclear));
            break;
        case NodeKind::Filter: {
            Effect e = effectOf(EffectKind::Processed);
            e.name = hop.name;
            hop.effects.push_back(e);
            break;
        }
        // Linked groups and unknown nodes land here. The effect says they cannot be judged, but
        // the walk still follows their outputs.
        default: {
            Effect e = effectOf(EffectKind::CannotJudge);
            e.name = hop.name;
            hop.effects.push_back(e);
            break;
        }
        }
        route.hops.push_back(hop);
        goOn(route, hop, rate);
    }
};

} // namespace

std::string displayName(const Node& node)
{
    const NodeKind kind = nodeKind(node.properties);
    // A stream with neither property set falls through to the node's own names.
    if (kind == NodeKind::PlaybackStream || kind == NodeKind::CaptureStream)
        for (const char* key : {"application.name", "media.name"})
            if (!node.property(key).empty())
                return node.property(key);
    for (const char* key : {"node.description", "node.nick", "node.name"})
        if (!node.property(key).empty())
            return node.property(key);
    return "node " + std::to_string(node.id);
}

std::vector<Route> routesFrom(const Graph& graph, ObjectId stream)
{
    const Node* node = graph.node(stream);
    if (node == nullptr)
        return {};
    // The stream's own format becomes the origin that deviceSteps gets at the end of each route.
    // Each branch ends in a recorded route, so an empty result means the node was not found.
    Walk walk(graph, node->format);
    walk.start(*node);
    return walk.routes;
}

std::vector<Route> routesFromSink(const Graph& graph, ObjectId sink, const AudioFormat& origin,
                                  const std::string& streamName)
{
    const Node* node = graph.node(sink);
    if (node == nullptr)
        return {};
    Walk walk(graph, origin);
    walk.startBefore(*node, streamName);
    return walk.routes;
}

} // namespace sonivex::route
