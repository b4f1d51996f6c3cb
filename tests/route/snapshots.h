// Hand-made graph snapshots, node by node, as PipeWire's registry would
// show them: each node's properties, Format and Props, stereo ports, and
// links port by port.
#pragma once

#include "route/graph.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sonivex::route::test {

inline constexpr std::uint32_t STEREO = 2;
inline constexpr std::uint32_t RATE_44K = 44'100;
inline constexpr std::uint32_t RATE_48K = 48'000;

using Properties = std::map<std::string, std::string>;

// The channel count goes into the format alone; Snapshot::add makes stereo ports whatever it says.
inline AudioFormat pcm(std::string sampleFormat, std::uint32_t rate, std::uint32_t channels = STEREO)
{
    return {std::move(sampleFormat), rate, channels};
}

// Takes the linear gain, not the percentage a mixer shows: 50 % has to be passed as 0.5 cubed,
// 0.125. Just the channel volumes follow it; the soft and monitor volumes stay at 1, so a test
// that wants a software share or a volume in the monitor sets those fields itself.
inline NodeProps volumeAt(float gain)
{
    NodeProps p;
    p.channelVolumes = {gain, gain};
    p.softVolumes = {1.0F, 1.0F};
    p.monitorVolumes = {1.0F, 1.0F};
    p.ditherMethod = "none";
    p.ditherNoise = 0;
    return p;
}

class Snapshot {
public:
    // A node with stereo inputs (a sink's come with monitor outputs) and
    // stereo outputs, as `ports` says.
    enum Ports { OutputsOnly, InputsOnly, SinkPorts, InputsAndOutputs };

    // Props left out are present but empty, while nullopt means the node shows none. The graph
    // rate belongs to the node, so a graph at 48 kHz needs it passed for each one.
    ObjectId add(Properties properties, Ports ports, std::optional<AudioFormat> format = std::nullopt,
                 std::optional<NodeProps> props = NodeProps{}, std::optional<std::uint32_t> graphRate = RATE_44K)
    {
        const ObjectId id = nextId_++;
        Node n;
        n.id = id;
        n.properties = properties;
        n.format = std::move(format);
        n.props = std::move(props);
        n.graphRateHz = graphRate;
        graph.nodes[id] = n;
        for (std::uint32_t c = 0; c < STEREO; ++c) {
            if (ports != OutputsOnly)
                addPort(id, Direction::Input, false);
            if (ports == SinkPorts)
                addPort(id, Direction::Output, true);
            if (ports == OutputsOnly || ports == InputsAndOutputs)
                addPort(id, Direction::Output, false);
        }
        return id;
    }

    // Each channel of `from`'s outputs (its monitor's where asked) to the
    // same channel of `to`'s inputs.
    void link(ObjectId from, ObjectId to, bool viaMonitor = false)
    {
        std::uint32_t channel = 0;
        for (const auto& [outId, out] : graph.ports) {
            // Nodes must be added before they are linked. If no port fits, as with a sink's
            // outputs asked for without viaMonitor, nothing is linked and nothing is reported.
            if (out.node != from || out.direction != Direction::Output || out.monitor != viaMonitor)
                continue;
            std::uint32_t inChannel = 0;
            for (const auto& [inId, in] : graph.ports) {
                if (in.node != to || in.direction != Direction::Input)
                    continue;
                // Counts the inputs of `to` in the order the ports are stored. With a stream's
                // outputs 31 and 32 and a sink's inputs 34 and 36, this links 31 to 34 and 32 to
                // 36.
                if (inChannel++ == channel) {
                    graph.links.push_back({nextId_++, from, outId, to, inId});
                    break;
                }
            }
            ++channel;
        }
    }

    Graph graph;

private:
    void addPort(ObjectId node, Direction d, bool monitor)
    {
        const ObjectId id = nextId_++;
        graph.ports[id] = {id, node, d, monitor, monitor ? "monitor" : d == Direction::Input ? "playback" : "output"};
    }

    // Nodes, ports and links share this counter, so an id is not used twice in a snapshot.
    ObjectId nextId_ = 30;
};

// The nodes the routes meet, as the servers make them.
inline Properties sonivexStream()
{
    return {{"media.class", "Stream/Output/Audio"}, {"application.name", "Sonivex"}, {"node.name", "Sonivex"}};
}

inline Properties alsaSink(const char* description)
{
    return {{"media.class", "Audio/Sink"},
            {"factory.name", "api.alsa.pcm.sink"},
            {"device.api", "alsa"},
            {"node.description", description}};
}

inline Properties nullSink(const char* description, bool isVirtual = false)
{
    // The virtual kind differs by node.virtual alone, which is expected to make the hop's sentence
    // say "virtual sink".
    if (isVirtual)
        return {{"media.class", "Audio/Sink"},
                {"factory.name", "support.null-audio-sink"},
                {"node.virtual", "true"},
                {"monitor.channel-volumes", "true"},
                {"node.description", description}};
    return {{"media.class", "Audio/Sink"},
            {"factory.name", "support.null-audio-sink"},
            {"monitor.channel-volumes", "true"},
            {"node.description", description}};
}

} // namespace sonivex::route::test
