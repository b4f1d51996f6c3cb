// The sink's precision against the servers' own arithmetic: every 16-bit
// sample, scaled as PulseAudio and pipewire-pulse scale it at the bar's
// levels, stays within the tolerance, and the tolerance stays narrower than
// a step of the written signal wherever the sink can show one.
#include "pathcheck/precision.h"

#include "case_names.h"
#include "recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sonivex::pathcheck::test {
namespace {

constexpr std::int32_t S16_MIN = std::numeric_limits<std::int16_t>::min();
constexpr std::int32_t S16_MAX = std::numeric_limits<std::int16_t>::max();
constexpr double BAR_LEVELS_DB[] = {-1.0, -6.0, -17.0, -40.0, -63.0, -80.0};
constexpr double DEVICE_PERCENTS[] = {10.0, 37.0, 50.0, 81.0, 100.0, 130.0};

double x(std::int32_t s)
{
    return s / static_cast<double>(INT16_FULL_SCALE);
}

// PulseAudio on an s32 sink: the sample widened to 32 bits, scaled in 16.16
// fixed point and floored, heard through the monitor as s / 2^31 in float.
float pulseAudioS32Sample(std::int32_t s, double gain)
{
    constexpr int WIDEN = 16;
    constexpr int FIXED_POINT_SHIFT = 16;
    const auto fixed = static_cast<std::int64_t>(std::lrint(gain * (1 << FIXED_POINT_SHIFT)));
    const std::int64_t t = (std::int64_t{s} * (std::int64_t{1} << WIDEN) * fixed) >> FIXED_POINT_SHIFT;
    const auto clamped = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    constexpr float S32_FULL_SCALE = 2147483648.0f;
    return static_cast<float>(clamped) * (1.0f / S32_FULL_SCALE);
}

struct Server {
    std::string name;
    SinkPrecision precision;
    int gains;
    // The sample heard for written sample s at the stream volume, behind
    // the device's.
    std::function<float(std::int32_t s, std::uint32_t stream, std::uint32_t device)> heard;
    // The gain a perfect server would apply.
    std::function<double(std::uint32_t stream, std::uint32_t device)> exactGain;
};

double streamGain(std::uint32_t stream, std::uint32_t)
{
    return linearOf(stream);
}

double bothGains(std::uint32_t stream, std::uint32_t device)
{
    return linearOf(stream) * linearOf(device);
}

const std::vector<Server>& servers()
{
    static const std::vector<Server> all{
        {"PulseAudio on a float32 sink", SinkPrecision::float32(), 1,
         [](std::int32_t s, std::uint32_t v, std::uint32_t) {
             return static_cast<float>(x(s)) * static_cast<float>(linearOf(v));
         },
         streamGain},
        {"pipewire-pulse", SinkPrecision::float32(), 1,
         [](std::int32_t s, std::uint32_t v, std::uint32_t) { return static_cast<float>(x(s)) * pipeWireGain(v); },
         streamGain},
        {"PulseAudio on an s16 sink", SinkPrecision::integer(16), 1,
         [](std::int32_t s, std::uint32_t v, std::uint32_t) {
             return pulseAudioS16Sample(static_cast<std::int16_t>(s), linearOf(v));
         },
         streamGain},
        {"PulseAudio on an s32 sink", SinkPrecision::integer(32), 1,
         [](std::int32_t s, std::uint32_t v, std::uint32_t) { return pulseAudioS32Sample(s, linearOf(v)); },
         streamGain},
        {"pipewire-pulse with the device's volume in float after the stream's", SinkPrecision::float32(), 2,
         [](std::int32_t s, std::uint32_t v, std::uint32_t d) {
             return static_cast<float>(x(s)) * pipeWireGain(v) * pipeWireGain(d);
         },
         bothGains},
        {"PulseAudio with the stream's and device's volumes in one float gain", SinkPrecision::float32(), 2,
         [](std::int32_t s, std::uint32_t v, std::uint32_t d) {
             return static_cast<float>(x(s)) * static_cast<float>(linearOf(v) * static_cast<float>(linearOf(d)));
         },
         bothGains},
    };
    return all;
}

void PrintTo(const Server& s, std::ostream* os)
{
    *os << s.name;
}

class ServerArithmetic : public ::testing::TestWithParam<Server> {};

// The samples, among every `sampleStride`-th, that the server puts beyond
// the tolerance at these volumes.
std::size_t samplesBeyond(const Server& server, std::uint32_t stream, std::uint32_t device, std::int32_t sampleStride)
{
    const double g = server.exactGain(stream, device);
    std::size_t beyond = 0;
    for (std::int32_t s = S16_MIN; s <= S16_MAX; s += sampleStride) {
        const double heard = server.heard(s, stream, device);
        if (std::abs(heard - x(s) * g) > sampleTolerance(server.precision, x(s), g, server.gains))
            ++beyond;
    }
    return beyond;
}

TEST_P(ServerArithmetic, StaysWithinTheSinksPrecisionForEverySample)
{
    const Server& server = GetParam();
    for (const double db : BAR_LEVELS_DB)
        for (const double percent : DEVICE_PERCENTS)
            EXPECT_EQ(samplesBeyond(server, volumeOfDb(db), volumeOfPercent(percent), 1), 0u)
                << db << " dB, device at " << percent << " %";
}

// Across the whole range of volume steps, where pipewire-pulse's gain in
// float strays furthest (almost 2 roundings from libpulse's, nearly 3 with
// the product: more than PulseAudio's own 2 would allow).
TEST_P(ServerArithmetic, StaysWithinTheSinksPrecisionAcrossTheVolumeSteps)
{
    constexpr std::uint32_t VOLUME_STRIDE = 61;
    constexpr std::int32_t SAMPLE_STRIDE = 13;
    constexpr std::uint32_t VOLUME_NORM = 0x10000;
    const Server& server = GetParam();
    for (std::uint32_t v = 1; v <= VOLUME_NORM; v += VOLUME_STRIDE)
        ASSERT_EQ(samplesBeyond(server, v, VOLUME_NORM, SAMPLE_STRIDE), 0u) << "volume step " << v;
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerArithmetic, ::testing::ValuesIn(servers()),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

// On a float sink the tolerance is far narrower than one step of the
// written signal at the same level: a written sample changed by one step
// is never taken for the bar's rounding.
TEST(SinkPrecision, AFloatSinkShowsEveryStepOfTheWrittenSignalAtAnyLevel)
{
    for (const double db : BAR_LEVELS_DB) {
        const double g = linearOf(volumeOfDb(db));
        for (std::int32_t s = S16_MIN; s < S16_MAX; ++s) {
            const double step = g / INT16_FULL_SCALE;
            ASSERT_LT(sampleTolerance(SinkPrecision::float32(), x(s), g, 2), step) << s << " at " << db << " dB";
            ASSERT_LT(sampleTolerance(SinkPrecision::float32(), x(s + 1), g, 2), step) << s + 1 << " at " << db << " dB";
        }
    }
}

// An integer sink keeps one step of its own: at the bar's 0 dB a 16-bit
// sink, which PulseAudio does not scale there, shows every written step.
TEST(SinkPrecision, AnIntegerSinkAllowsAboutOneOfItsOwnSteps)
{
    for (const int bits : {16, 24, 32}) {
        const double step = std::ldexp(1.0, -(bits - 1));
        const double tolerance = sampleTolerance(SinkPrecision::integer(bits), 1.0, 0.5, 1);
        EXPECT_GE(tolerance, step) << bits;
        EXPECT_LT(tolerance, step + std::ldexp(1.0, -16)) << bits;
    }
}

// PulseAudio multiplies the device's volume into the stream's in its own
// volume steps, rounding; the bound holds that rounding for every bar
// level against every device volume from 1 % to 150 %.
TEST(SinkPrecision, TheVolumeStepBoundHoldsPulseAudiosProductOfVolumes)
{
    constexpr int BAR_RANGE_DB = 80;
    constexpr int DEVICE_PERCENT_MAX = 150;
    for (int db = 0; db <= BAR_RANGE_DB; ++db) {
        for (int percent = 1; percent <= DEVICE_PERCENT_MAX; ++percent) {
            const std::uint32_t stream = volumeOfDb(-db);
            const std::uint32_t device = volumeOfPercent(percent);
            const double exact = linearOf(stream) * linearOf(device);
            const double product = linearOf(multiplyVolumes(stream, device));
            ASSERT_LE(std::abs(product / exact - 1.0), combinedVolumeStepBound(linearOf(stream), linearOf(device)))
                << db << " dB, " << percent << " %";
        }
    }
}

} // namespace
} // namespace sonivex::pathcheck::test

namespace sonivex::pathcheck::test {
namespace {

struct FormatCase {
    const char* format;
    bool onPipeWire;
    std::optional<SinkPrecision> expected;
};

// libpulse names the formats with their byte order; PipeWire's graph is
// float32 whatever its sink reports; formats that are not linear have no
// tolerance to give.
TEST(SinkPrecisionOfFormat, FollowsTheFormatOnPulseAudioAndIsFloatOnPipeWire)
{
    const FormatCase cases[] = {
        {"s16le", false, SinkPrecision::integer(16)},   {"s16be", false, SinkPrecision::integer(16)},
        {"s24le", false, SinkPrecision::integer(24)},   {"s24-32le", false, SinkPrecision::integer(24)},
        {"s32be", false, SinkPrecision::integer(32)},   {"float32le", false, SinkPrecision::float32()},
        {"s16le", true, SinkPrecision::float32()},      {"aLaw", false, std::nullopt},
        {"uLaw", false, std::nullopt},                  {"u8", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.onPipeWire ? " on PipeWire" : ""));
        EXPECT_EQ(sinkPrecisionOf(c.format, c.onPipeWire), c.expected);
    }
}

} // namespace
} // namespace sonivex::pathcheck::test
