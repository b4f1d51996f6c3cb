/*
 * Copies what the server says of a sink or source into facts that own their strings, as libpulse's
 * info structs last only for the callback that brings them. The property helpers turn whatever is
 * missing into an empty string, so the facts never hold a null. sinkByName then searches the
 * stored sinks.
 */
#include "audio/pulse/server_state.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace sonivex::audio {

namespace {

constexpr char FILTER_CLASS[] = "filter";
// module-combine-sink's own property; libpulse has no name for it.
constexpr char COMBINE_SLAVES[] = "combine.slaves";
// A Bluetooth sink's properties: PulseAudio's module-bluez5-device, then
// PipeWire's bluez5 plugin as pipewire-pulse passes them on.
constexpr char BLUETOOTH_BUS[] = "bluetooth";
constexpr std::array BLUETOOTH_APIS{std::string_view("bluez"), std::string_view("bluez5")};
// In order of preference: firstProperty takes the first key that has a value.
constexpr std::array CODEC_KEYS{"bluetooth.codec", "api.bluez5.codec"};
constexpr std::array PROFILE_KEYS{"bluetooth.protocol", "api.bluez5.profile"};

// A null list, an absent key and a value that is not text all give an empty string; building a
// std::string from null would be undefined.
std::string property(const pa_proplist* list, const char* key)
{
    const char* value = list != nullptr ? pa_proplist_gets(list, key) : nullptr;
    return value != nullptr ? value : "";
}

// Empty pieces are skipped and spaces kept: "a,,b" gives "a" and "b", and an empty list gives no
// names.
std::vector<std::string> commaSeparated(const std::string& list)
{
    std::vector<std::string> names;
    std::string::size_type from = 0;
    while (from <= list.size()) {
        // Without the min, a missing comma would be npos, and npos + 1 wraps to 0, so the loop
        // would start over forever. Capped at the size, the last piece moves from past the end and
        // stops it.
        const auto comma = std::min(list.find(',', from), list.size());
        if (comma > from)
            names.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return names;
}

// A key that is present but empty counts as absent, and the next one is tried.
template <std::size_t N>
std::string firstProperty(const pa_proplist* list, const std::array<const char*, N>& keys)
{
    for (const char* key : keys)
        if (std::string value = property(list, key); !value.empty())
            return value;
    return {};
}

} // namespace

std::optional<SinkFacts> sinkFactsFrom(const pa_sink_info& info)
{
    if (info.name == nullptr)
        return std::nullopt;
    const std::string api = property(info.proplist, PA_PROP_DEVICE_API);
    return SinkFacts{.name = info.name,
                     .description = info.description != nullptr ? info.description : info.name,
                     .format = info.sample_spec,
                     .volume = info.volume,
                     .muted = info.mute != 0,
                     .filter = property(info.proplist, PA_PROP_DEVICE_CLASS) == FILTER_CLASS,
                     .masterDevice = property(info.proplist, PA_PROP_DEVICE_MASTER_DEVICE),
                     .combineSlaves = commaSeparated(property(info.proplist, COMBINE_SLAVES)),
                     .bluetooth = std::find(BLUETOOTH_APIS.begin(), BLUETOOTH_APIS.end(), api) != BLUETOOTH_APIS.end() ||
                                  property(info.proplist, PA_PROP_DEVICE_BUS) == BLUETOOTH_BUS,
                     .bluetoothCodec = firstProperty(info.proplist, CODEC_KEYS),
                     .bluetoothProfile = firstProperty(info.proplist, PROFILE_KEYS),
                     .network = (info.flags & PA_SINK_NETWORK) != 0};
}

std::optional<SourceFacts> sourceFactsFrom(const pa_source_info& info)
{
    if (info.name == nullptr)
        return std::nullopt;
    SourceFacts facts{.name = info.name,
                      .description = info.description != nullptr ? info.description : info.name,
                      .format = info.sample_spec,
                      .monitorOf = std::nullopt};
    // Index 0 is a real sink, so only PA_INVALID_INDEX means that the source is no monitor.
    if (info.monitor_of_sink != PA_INVALID_INDEX)
        facts.monitorOf = info.monitor_of_sink;
    return facts;
}

// The map is keyed by index, so this goes through it in index order and the lowest index wins if a
// name occurs twice. The pointer leads into the map and holds only until that sink's entry is
// erased, so use it under the same hold of the lock.
const SinkFacts* ServerState::sinkByName(const std::string& name) const
{
    // While the default is not known either, wanted stays empty and matches no named sink.
    const std::string& wanted = name.empty() ? defaultSink : name;
    for (const auto& [index, sink] : sinks)
        if (sink.name == wanted)
            return &sink;
    return nullptr;
}

} // namespace sonivex::audio
