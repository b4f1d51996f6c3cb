/*
 * Looks up the display names of Bluetooth codecs and profiles in two constant tables. Both lookups
 * compare whole names and fall back to the name as given, so a new codec or profile still shows
 * up, only untranslated.
 */
#include "route/codec.h"

#include <array>
#include <utility>

namespace sonivex::route {

namespace {

using Name = std::pair<std::string_view, std::string_view>;

// Keys are matched case-sensitively, which is why "msbc" and "mSBC" each have an entry. Being
// listed here also marks a codec as lossy, so a lossless one could not simply be added.
constexpr std::array CODECS{
    Name{"sbc", "SBC"},
    Name{"sbc_xq", "SBC-XQ"},
    // PulseAudio's names for SBC-XQ at its bitpools, and LDAC at its
    // qualities.
    Name{"sbc_xq_453", "SBC-XQ"},
    Name{"sbc_xq_512", "SBC-XQ"},
    Name{"sbc_xq_552", "SBC-XQ"},
    Name{"ldac_hq", "LDAC"},
    Name{"ldac_sq", "LDAC"},
    Name{"ldac_mq", "LDAC"},
    Name{"faststream", "FastStream"},
    Name{"faststream_duplex", "FastStream"},
    Name{"aac", "AAC"},
    Name{"aac_eld", "AAC-ELD"},
    Name{"aptx", "aptX"},
    Name{"aptx_hd", "aptX HD"},
    Name{"aptx_ll", "aptX Low Latency"},
    Name{"aptx_ll_duplex", "aptX Low Latency"},
    Name{"ldac", "LDAC"},
    Name{"lc3plus_h3", "LC3plus"},
    Name{"lc3", "LC3"},
    Name{"opus_05", "Opus"},
    Name{"opus_05_51", "Opus"},
    Name{"opus_05_71", "Opus"},
    Name{"opus_05_duplex", "Opus"},
    Name{"opus_05_pro", "Opus"},
    Name{"opus_g", "Opus"},
    Name{"cvsd", "CVSD"},
    Name{"msbc", "mSBC"},
    Name{"mSBC", "mSBC"},
    Name{"CVSD", "CVSD"},
    Name{"lc3_swb", "LC3-SWB"},
};

constexpr std::array PROFILES{
    Name{"a2dp-sink", "A2DP"},
    Name{"a2dp-source", "A2DP"},
    Name{"headset-head-unit", "HSP/HFP"},
    Name{"headset-audio-gateway", "HSP/HFP"},
    Name{"bap-sink", "LE Audio"},
    Name{"bap-source", "LE Audio"},
    Name{"bap-duplex", "LE Audio"},
};

} // namespace

std::optional<CodecInfo> bluetoothCodec(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    for (const auto& [key, shown] : CODECS)
        if (key == name)
            return CodecInfo{std::string(shown), true};
    // The loss is left unset, not false, so that callers can tell an unlisted codec from a
    // lossless one.
    return CodecInfo{std::string(name), std::nullopt};
}

std::string bluetoothProfile(std::string_view profile)
{
    // The keys use '-', so a name spelled with '_' has to be converted by the caller or it comes
    // back unchanged.
    for (const auto& [key, shown] : PROFILES)
        if (key == profile)
            return std::string(shown);
    return std::string(profile);
}

} // namespace sonivex::route
