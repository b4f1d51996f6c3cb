// What the server has told this client about itself, its sinks, its
// sources and this
// client's own sink inputs, kept current from the server's change events.
// The reports read it without asking the server anything, so a slow or hung
// server never holds up the window: they show what was last seen.
//
// Thread contract: filled by libpulse's thread (the subscription's answers)
// and read by the backend's callers; both hold the main-loop lock.
#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio {

struct SinkFacts {
    std::string name;
    std::string description;
    pa_sample_spec format{};
    pa_cvolume volume{};
    bool muted = false;
    // What its properties say of a sink that passes its samples on: a
    // filter's device.class and its master (device.master_device), a
    // combine sink's slaves (combine.slaves), by sink name.
    bool filter = false;
    std::string masterDevice;
    std::vector<std::string> combineSlaves;
    // A Bluetooth device's sink (device.api bluez, as PulseAudio names it,
    // or bluez5, as PipeWire does, or device.bus bluetooth), with its codec
    // and profile as the server names them; and a sink that sends over the
    // network (PA_SINK_NETWORK).
    bool bluetooth = false;
    std::string bluetoothCodec;
    std::string bluetoothProfile;
    bool network = false;
};

// A source: an input, or the monitor of a sink (what the sink plays).
struct SourceFacts {
    std::string name;
    std::string description;
    pa_sample_spec format{};
    // The sink it monitors, by the server's index; nothing for an input.
    std::optional<std::uint32_t> monitorOf;
};

std::optional<SourceFacts> sourceFactsFrom(const pa_source_info& info);

// What a sink's answer says, or nothing for a sink without a name: no
// stream could be sent to it, and no report could name it.
std::optional<SinkFacts> sinkFactsFrom(const pa_sink_info& info);

struct ServerState {
    // Both set once the first answers after connecting are in.
    bool serverKnown = false;
    bool sinksKnown = false;
    std::string serverName;
    std::string defaultSink;
    // By the server's sink index.
    std::map<std::uint32_t, SinkFacts> sinks;
    // By the server's source index.
    std::map<std::uint32_t, SourceFacts> sources;
    // This client's sink inputs, by index: the resample method the server
    // names for each (empty: none).
    std::map<std::uint32_t, std::string> resampleMethods;

    // The sink of that name, or with an empty name the default one; null
    // when it is not known.
    const SinkFacts* sinkByName(const std::string& name) const;
};

} // namespace sonivex::audio
