// A snapshot of a sound graph as PipeWire's registry and params show it:
// nodes with their properties and the params that decide what happens to the
// samples, their ports, and the links between ports. Plain values, filled by
// an observer (audio/pipewire/) or by hand in the tests; nothing here talks
// to a server.
//
// Plain data; any thread may read a snapshot it holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::route {

using ObjectId = std::uint32_t;

// A negotiated format, as the node's Format param gives it. The sample
// format by its SPA name ("S16LE", "S24_32LE", "F32P"...).
struct AudioFormat {
    std::string sampleFormat;
    std::uint32_t rateHz = 0;
    std::uint32_t channels = 0;

    bool operator==(const AudioFormat&) const = default;
};

// A node's Props param: its volumes, mute and the converter's settings.
// Empty vectors are volumes the node did not report.
struct NodeProps {
    float volume = 1.0F;
    bool mute = false;
    std::vector<float> channelVolumes;
    std::vector<float> softVolumes;
    bool softMute = false;
    std::vector<float> monitorVolumes;
    bool monitorMute = false;
    // From the params struct inside Props; nothing where the node gave none.
    std::optional<bool> monitorChannelVolumes;
    std::string ditherMethod;
    std::optional<int> ditherNoise;
    std::optional<bool> resampleDisabled;

    bool operator==(const NodeProps&) const = default;
};

struct Node {
    ObjectId id = 0;
    std::map<std::string, std::string> properties;
    std::optional<AudioFormat> format;
    std::optional<NodeProps> props;
    // The rate of the graph the node runs in (its driver's clock), where
    // the server has told it.
    std::optional<std::uint32_t> graphRateHz;

    // The property's value, or empty.
    std::string property(const std::string& key) const;
    bool has(const std::string& key) const { return properties.count(key) != 0; }
};

enum class Direction { Input, Output };

struct Port {
    ObjectId id = 0;
    ObjectId node = 0;
    Direction direction = Direction::Input;
    // A sink's monitor port: a copy of what the sink takes in.
    bool monitor = false;
    std::string name;
};

struct Link {
    ObjectId id = 0;
    ObjectId outputNode = 0;
    ObjectId outputPort = 0;
    ObjectId inputNode = 0;
    ObjectId inputPort = 0;
};

struct Graph {
    std::map<ObjectId, Node> nodes;
    std::map<ObjectId, Port> ports;
    std::vector<Link> links;

    const Node* node(ObjectId id) const;
    const Port* port(ObjectId id) const;
    // The node whose object.serial is `serial`: a pulse client's sink
    // input index on pipewire-pulse. Null when there is none.
    const Node* nodeBySerial(std::uint32_t serial) const;
};

} // namespace sonivex::route
