// How precisely a sink keeps a sample, and so how far a sample the server
// scaled may lie from the exact product and still be that product.
//
// Where the servers round, for a stream of 16-bit samples s (x = s / 32768,
// exact in float) played at a linear gain g (as libpulse's
// pa_sw_volume_to_linear gives it, in double):
//
// A float sink (PulseAudio's float32 sinks; PipeWire's graph, which always
// mixes in float32 and gives its monitors float32). Each rounding is off by
// at most the unit roundoff u = 2^-p of the p-bit significand (p = 24 for
// float32), relative. Per gain the servers round up to ROUNDINGS_PER_GAIN
// times: pipewire-pulse turns the volume it was sent into a gain in float as
// (v / 0x10000)^3, one division and two products, the first rounding
// counted three times by the cube (5); PipeWire multiplies that by the
// node's volume and the channel matrix's coefficient (2); and the sample by
// the result (1). PulseAudio rounds the double gain to float once and the
// product once. n roundings stay within gamma_n = n u / (1 - n u) of the
// exact value, relative (the standard bound), so for k gains:
//     |recorded - x g| <= gamma_(8k) |x g|,
// plus, for products that underflow, the smallest float32 step per rounding.
// A sink wider than float32 adds the recording's own rounding to float32.
//
// An integer sink of b bits (PulseAudio's s16, s24, s24-32 and s32 sinks:
// PipeWire's monitors are float32 whatever the device's format). PulseAudio
// scales in fixed point: the gain rounded to 16 fractional bits
// (lrint(g * 0x10000)), the product shifted down, which floors it to a step
// q = 2^-(b-1) of full scale. The gain's rounding moves a sample by at most
// |x| 2^-17, the floor by less than q, so per gain stage:
//     |recorded - x g| <= q + |x| 2^-17,
// plus the recording's conversion to float32, exact up to 24 bits and one
// rounding (gamma_1 at u = 2^-24) for 32.
//
// Pure computation; any thread.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace sonivex::pathcheck {

inline constexpr int FLOAT32_SIGNIFICAND_BITS = 24;
// The float roundings a server makes per gain it applies (see above).
inline constexpr int ROUNDINGS_PER_GAIN = 8;
// PulseAudio's fixed-point gain for integer samples: 16 fractional bits.
inline constexpr int FIXED_POINT_GAIN_FRACTION_BITS = 16;
// libpulse's volume steps: PA_VOLUME_NORM steps to 100 % on a cube-root scale.
inline constexpr double VOLUME_STEPS_AT_NORM = 0x10000;

struct SinkPrecision {
    enum class Encoding { Float, Integer };
    Encoding encoding = Encoding::Float;
    // A float format's significand bits with the hidden one (24 for
    // float32), or an integer format's bits (16, 24, 32; 24 for s24-32).
    int bits = FLOAT32_SIGNIFICAND_BITS;

    static constexpr SinkPrecision float32() { return {Encoding::Float, FLOAT32_SIGNIFICAND_BITS}; }
    static constexpr SinkPrecision integer(int bits) { return {Encoding::Integer, bits}; }
    bool operator==(const SinkPrecision&) const = default;
};

// The precision a sink keeps the stream's samples at, from libpulse's name
// of its sample format ("s16le", "float32le", "s24-32be"): PipeWire's graph
// scales and mixes in float32 whatever the device's format. Nothing for a
// format that is not linear (aLaw, uLaw, u8) or not known: no tolerance can
// be derived for it.
std::optional<SinkPrecision> sinkPrecisionOf(std::string_view format, bool onPipeWire);

// How far a recorded sample may lie from x * gain, where x is the written
// sample over 32768 and `gain` the product of the `gains` gains the server
// applied, and still be that product at the sink's precision.
double sampleTolerance(SinkPrecision p, double x, double gain, int gains);

// How far the gain that PulseAudio applies may lie from streamGain *
// deviceGain, relative: it multiplies the two volumes in its own steps
// (pa_sw_volume_multiply) and rounds to the nearest, half a step of
// 0x10000 * cbrt(gain), trebled by the cube.
double combinedVolumeStepBound(double streamGain, double deviceGain);

// "32-bit float", "16-bit integer".
std::string precisionWords(SinkPrecision p);

} // namespace sonivex::pathcheck
