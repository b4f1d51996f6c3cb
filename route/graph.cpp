/*
 * Lookups in a graph snapshot. The pointers returned point into the graph's own maps, so they last
 * only as long as the graph and that entry.
 */
#include "route/graph.h"

namespace sonivex::route {

std::string Node::property(const std::string& key) const
{
    // A missing property and an empty one look the same here; has() tells them apart.
    const auto found = properties.find(key);
    return found == properties.end() ? std::string() : found->second;
}

const Node* Graph::node(ObjectId id) const
{
    const auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
}

const Port* Graph::port(ObjectId id) const
{
    const auto found = ports.find(id);
    return found == ports.end() ? nullptr : &found->second;
}

const Node* Graph::nodeBySerial(std::uint32_t serial) const
{
    // Properties are text, so the serial is compared in its decimal form, over every node in order
    // of id.
    const std::string wanted = std::to_string(serial);
    for (const auto& [id, n] : nodes)
        if (n.property("object.serial") == wanted)
            return &n;
    return nullptr;
}

} // namespace sonivex::route
