// What a node is on the way to a device, from its properties alone.
//
// Pure function; any thread.
#pragma once

#include <map>
#include <string>

namespace sonivex::route {

enum class NodeKind {
    PlaybackStream, // a program's stream to a sink (Stream/Output/Audio)
    CaptureStream,  // a program's recording (Stream/Input/Audio)
    VirtualSink,    // a sink with no device behind it (a null sink)
    FilterChain,    // one side of a filter-chain (node.link-group filter-chain-...)
    Loopback,       // one side of a loopback (node.link-group loopback-...)
    LinkedGroup,    // one side of another pair of nodes joined inside (echo-cancel...)
    Filter,         // a pw_filter, as effects programs make (media.category Filter)
    AlsaDevice,
    BluetoothDevice,
    NetworkSink, // node.network: its samples leave the machine
    Unknown,
};

NodeKind nodeKind(const std::map<std::string, std::string>& properties);

} // namespace sonivex::route
