// Bluetooth's codecs and profiles by the names PipeWire's bluez5 plugin
// gives them (api.bluez5.codec, api.bluez5.profile), and PulseAudio's
// (bluetooth.codec, bluetooth.protocol with '_' for '-'), as a user reads
// them.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonivex::route {

struct CodecInfo {
    std::string name;
    // Every codec Bluetooth audio carries is lossy; nothing for a name this
    // program does not know.
    std::optional<bool> lossy;

    bool operator==(const CodecInfo&) const = default;
};

// "sbc" reads "SBC", "aptx_hd" "aptX HD"; an unknown name as given, of
// unknown loss; nothing for no name.
std::optional<CodecInfo> bluetoothCodec(std::string_view name);

// "a2dp-sink" reads "A2DP", "headset-head-unit" "HSP/HFP", "bap-sink" "LE
// Audio"; an unknown profile as given.
std::string bluetoothProfile(std::string_view profile);

} // namespace sonivex::route
