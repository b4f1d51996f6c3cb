// The route's mappings alone, as tables: sample formats and what a
// conversion keeps, what a node is from its properties, Bluetooth's codec
// and profile names, and where a node's volumes act.
#include "route/codec.h"
#include "route/node_kind.h"
#include "route/sample_format.h"
#include "route/volumes.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace sonivex::route::test {
namespace {

using testing::caseName;

// Formats are given as PipeWire's short names. Each pair is one direction only, since the way back
// can give another answer.
struct FormatCase {
    std::string name;
    std::string from;
    std::string to;
    FormatChange change;
};

class Conversion : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Conversion, KeepsEveryValueOnlyWhereTheTargetHoldsThem)
{
    EXPECT_EQ(formatChange(GetParam().from, GetParam().to), GetParam().change);
}

// What counts is whether each source value exists in the target. A 32-bit float has a 24-bit
// significand, so S24 fits but S32 does not; the other way, S32 cannot hold a float's fractions.
// Between these two, both directions are therefore narrowing. Byte order and planar layout leave
// the values alone. A name whose range is not known gives Unknown, even if it looks like a float,
// as F16LE does.
INSTANTIATE_TEST_SUITE_P(
    SampleFormat, Conversion,
    ::testing::Values(FormatCase{"S16LE to S16LE", "S16LE", "S16LE", FormatChange::Same},
                      FormatCase{"byte order and planarity keep the format", "S16LE", "S16P", FormatChange::Same},
                      FormatCase{"S16LE to S24LE", "S16LE", "S24LE", FormatChange::Widening},
                      FormatCase{"S16LE to S24 in 32 bits", "S16LE", "S24_32LE", FormatChange::Widening},
                      FormatCase{"S16LE to S32LE", "S16LE", "S32LE", FormatChange::Widening},
                      FormatCase{"S16LE to F32 planar", "S16LE", "F32P", FormatChange::Widening},
                      FormatCase{"S24LE to F32LE", "S24LE", "F32LE", FormatChange::Widening},
                      FormatCase{"S32LE to F32LE loses the low bits", "S32LE", "F32LE", FormatChange::Narrowing},
                      FormatCase{"F32LE to S32LE loses fractions", "F32LE", "S32LE", FormatChange::Narrowing},
                      FormatCase{"F32LE to F64LE", "F32LE", "F64LE", FormatChange::Widening},
                      FormatCase{"S16LE to U8", "S16LE", "U8", FormatChange::Narrowing},
                      FormatCase{"S24LE to S16LE", "S24LE", "S16LE", FormatChange::Narrowing},
                      FormatCase{"an encoded stream", "S16LE", "ENCODED", FormatChange::Unknown},
                      FormatCase{"a law format", "S16LE", "ULAW", FormatChange::Unknown},
                      FormatCase{"a float of unknown width", "S16LE", "F16LE", FormatChange::Unknown},
                      FormatCase{"no format", "", "S16LE", FormatChange::Unknown}),
    [](const auto& info) { return caseName(info.param.name); });

// A node is described by its properties alone, as strings; a property that is absent is simply not
// in the map.
struct KindCase {
    std::string name;
    std::map<std::string, std::string> properties;
    NodeKind kind;
};

class Kind : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kind, IsReadFromTheProperties)
{
    EXPECT_EQ(nodeKind(GetParam().properties), GetParam().kind);
}

// Several rows hold competing properties and fix which one wins. Bluetooth beats the null sink's
// factory name, and node.network beats an ALSA device.api. A link group beats media.class: the
// loopback's capture would otherwise be a CaptureStream. Within link groups the start of the name
// decides, and a group of another name is a LinkedGroup. Changing the order of the tests in
// nodeKind() shows up in these rows first.
INSTANTIATE_TEST_SUITE_P(
    Node, Kind,
    ::testing::Values(
        KindCase{"a program's stream", {{"media.class", "Stream/Output/Audio"}}, NodeKind::PlaybackStream},
        KindCase{"a recording", {{"media.class", "Stream/Input/Audio"}}, NodeKind::CaptureStream},
        KindCase{"a null sink", {{"media.class", "Audio/Sink"}, {"factory.name", "support.null-audio-sink"}},
                 NodeKind::VirtualSink},
        KindCase{"an effects program's virtual sink",
                 {{"media.class", "Audio/Sink"}, {"node.virtual", "true"}},
                 NodeKind::VirtualSink},
        KindCase{"PipeWire's ALSA sink", {{"media.class", "Audio/Sink"}, {"factory.name", "api.alsa.pcm.sink"}},
                 NodeKind::AlsaDevice},
        KindCase{"a node of an ALSA card", {{"media.class", "Audio/Sink"}, {"device.api", "alsa"}},
                 NodeKind::AlsaDevice},
        KindCase{"a null sink with a headset's properties",
                 {{"media.class", "Audio/Sink"},
                  {"factory.name", "support.null-audio-sink"},
                  {"device.api", "bluez5"},
                  {"api.bluez5.codec", "sbc"}},
                 NodeKind::BluetoothDevice},
        KindCase{"a node on the Bluetooth bus", {{"media.class", "Audio/Sink"}, {"device.bus", "bluetooth"}},
                 NodeKind::BluetoothDevice},
        KindCase{"a network sink", {{"media.class", "Audio/Sink"}, {"node.network", "true"}},
                 NodeKind::NetworkSink},
        KindCase{"a network sink with a device's properties",
                 {{"media.class", "Audio/Sink"}, {"node.network", "true"}, {"device.api", "alsa"}},
                 NodeKind::NetworkSink},
        KindCase{"a filter chain's sink",
                 {{"media.class", "Audio/Sink"}, {"node.link-group", "filter-chain-20501-6"}},
                 NodeKind::FilterChain},
        KindCase{"a loopback's capture",
                 {{"media.class", "Stream/Input/Audio"}, {"node.link-group", "loopback-13607-12"}},
                 NodeKind::Loopback},
        KindCase{"an echo canceller's side",
                 {{"media.class", "Audio/Sink"}, {"node.link-group", "echo-cancel-1-2"}},
                 NodeKind::LinkedGroup},
        KindCase{"an effects program's filter", {{"media.category", "Filter"}, {"media.type", "Audio"}},
                 NodeKind::Filter},
        KindCase{"a node that says nothing", {{"node.name", "x"}}, NodeKind::Unknown}),
    [](const auto& info) { return caseName(info.param.name); });

// An empty optional means that there is no codec to name, which differs from a codec that is not
// recognised.
struct CodecCase {
    std::string name;
    std::string given;
    std::optional<CodecInfo> codec;
};

class Codec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(Codec, IsNamedAsAUserReadsIt)
{
    EXPECT_EQ(bluetoothCodec(GetParam().given), GetParam().codec);
}

// Each recognised codec has true as its second member. An unrecognised one keeps its given name
// and leaves that member empty, so nothing is claimed about it. Only an empty string gives no
// codec at all.
INSTANTIATE_TEST_SUITE_P(
    Bluetooth, Codec,
    ::testing::Values(CodecCase{"SBC", "sbc", CodecInfo{"SBC", true}},
                      CodecCase{"SBC XQ", "sbc_xq", CodecInfo{"SBC-XQ", true}},
                      CodecCase{"aptX HD", "aptx_hd", CodecInfo{"aptX HD", true}},
                      CodecCase{"LDAC", "ldac", CodecInfo{"LDAC", true}},
                      CodecCase{"AAC", "aac", CodecInfo{"AAC", true}},
                      CodecCase{"mSBC on a headset", "msbc", CodecInfo{"mSBC", true}},
                      CodecCase{"LE Audio's LC3", "lc3", CodecInfo{"LC3", true}},
                      CodecCase{"an unknown codec as given", "newcodec", CodecInfo{"newcodec", std::nullopt}},
                      CodecCase{"no codec", "", std::nullopt}),
    [](const auto& info) { return caseName(info.param.name); });

// Profiles have no empty result for the unknown: "off" comes back unchanged, so the user still
// sees what was reported.
TEST(BluetoothProfile, IsNamedAsAUserReadsItAndAnUnknownOneAsGiven)
{
    EXPECT_EQ(bluetoothProfile("a2dp-sink"), "A2DP");
    EXPECT_EQ(bluetoothProfile("headset-head-unit"), "HSP/HFP");
    EXPECT_EQ(bluetoothProfile("bap-sink"), "LE Audio");
    EXPECT_EQ(bluetoothProfile("off"), "off");
}

// The expected gains are per channel, with the mute as a second member of Gains that is false when
// left out. They are compared exactly, which works because the gains used are powers of two and
// their products and quotients carry no rounding.
struct SplitCase {
    std::string name;
    NodeProps props;
    bool fromDevice;
    VolumeSplitKind kind;
    Gains software;
    Gains hardware;
};

// Fills only the fields that volumeSplit() cases vary. The monitor fields keep their defaults, so
// a test of the monitor sets them afterwards.
NodeProps props(float volume, std::vector<float> channel, std::vector<float> soft, bool mute = false,
                bool softMute = false)
{
    NodeProps p;
    p.volume = volume;
    p.channelVolumes = std::move(channel);
    p.softVolumes = std::move(soft);
    p.mute = mute;
    p.softMute = softMute;
    return p;
}

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, SaysWhereTheVolumesAct)
{
    const SplitCase& c = GetParam();
    const VolumeSplit split = volumeSplit(c.props, c.fromDevice);
    EXPECT_EQ(split.kind, c.kind);
    EXPECT_EQ(split.software, c.software);
    EXPECT_EQ(split.hardware, c.hardware);
}

// Without a device, all of it acts on the samples: the channel volumes times the master, and the
// mute, whatever the soft volumes say. With a device, the soft volumes are the software part and
// the hardware takes the remaining quotient: 0.25 / 0.5 = 0.5. Soft volumes of one beside channel
// volumes of 0.125 could mean either place, so the result is Unclear and both sides show 0.125. A
// mute without softMute on a device belongs to the hardware side.
INSTANTIATE_TEST_SUITE_P(
    Volume, Split,
    ::testing::Values(
        SplitCase{"full volume", props(1, {1, 1}, {1, 1}), true, VolumeSplitKind::Software, {{1, 1}}, {{1, 1}}},
        SplitCase{"a sink at 50 % with no device behind it", props(1, {0.125F, 0.125F}, {1, 1}), false,
                  VolumeSplitKind::Software, {{0.125F, 0.125F}}, {{1, 1}}},
        SplitCase{"soft volumes equal to the channel volumes", props(1, {0.5F, 0.25F}, {0.5F, 0.25F}), true,
                  VolumeSplitKind::Software, {{0.5F, 0.25F}}, {{1, 1}}},
        SplitCase{"the master volume scales the samples too", props(0.5F, {1, 1}, {1, 1}), false,
                  VolumeSplitKind::Software, {{0.5F, 0.5F}}, {{1, 1}}},
        SplitCase{"a hardware mixer that takes half", props(1, {0.25F, 0.25F}, {0.5F, 0.5F}), true,
                  VolumeSplitKind::Shared, {{0.5F, 0.5F}}, {{0.5F, 0.5F}}},
        SplitCase{"a device whose soft volumes were never set or left at one",
                  props(1, {0.125F, 0.125F}, {1, 1}), true, VolumeSplitKind::Unclear, {{0.125F, 0.125F}},
                  {{0.125F, 0.125F}}},
        SplitCase{"muted with no device behind it", props(1, {1, 1}, {1, 1}, true), false,
                  VolumeSplitKind::Software, {{1, 1}, true}, {{1, 1}}},
        SplitCase{"muted in hardware only", props(1, {0.25F, 0.25F}, {0.5F, 0.5F}, true, false), true,
                  VolumeSplitKind::Shared, {{0.5F, 0.5F}}, {{0.5F, 0.5F}, true}}),
    [](const auto& info) { return caseName(info.param.name); });

TEST(MonitorGains, CarryTheChannelVolumesOnlyWhereTheNodeSaysSo)
{
    // The master volume of 0.5 is there to be ignored: multiplied in by mistake, it would turn the
    // expected 0.125 into 0.0625.
    NodeProps p = props(0.5F, {0.125F, 0.125F}, {1, 1});
    p.monitorVolumes = {1, 1};
    p.monitorChannelVolumes = false;
    // With the flag off, the monitor has its own volumes of one, although the channels stand at
    // 0.125.
    EXPECT_EQ(monitorGains(p), (Gains{{1, 1}}));
    p.monitorChannelVolumes = true;
    // Never the master volume: the monitor takes the channel volumes alone.
    EXPECT_EQ(monitorGains(p), (Gains{{0.125F, 0.125F}}));
    // The flag is still on at this point, so this shows the mute reaching the monitor along with
    // the channel volumes.
    p.mute = true;
    EXPECT_TRUE(monitorGains(p).muted);
}

} // namespace
} // namespace sonivex::route::test
