#include "pathcheck/precision.h"

#include <cmath>
#include <limits>

namespace sonivex::pathcheck {

namespace {

// The bound on the relative error of n roundings of unit roundoff u.
double roundingBound(int n, double u)
{
    const double nu = n * u;
    return nu / (1.0 - nu);
}

double unitRoundoff(int significandBits)
{
    return std::ldexp(1.0, -significandBits);
}

// What the recording's conversion from the sink's format to float32 adds.
double recordingRounding(SinkPrecision p, double exact)
{
    return p.bits > FLOAT32_SIGNIFICAND_BITS
               ? roundingBound(1, unitRoundoff(FLOAT32_SIGNIFICAND_BITS)) * std::abs(exact)
               : 0.0;
}

} // namespace

double sampleTolerance(SinkPrecision p, double x, double gain, int gains)
{
    const double exact = x * gain;
    if (p.encoding == SinkPrecision::Encoding::Float) {
        const int roundings = ROUNDINGS_PER_GAIN * gains;
        const double underflow = roundings * static_cast<double>(std::numeric_limits<float>::denorm_min());
        return roundingBound(roundings, unitRoundoff(p.bits)) * std::abs(exact) + underflow +
               recordingRounding(p, exact);
    }
    const double step = std::ldexp(1.0, -(p.bits - 1));
    const double gainRounding = std::abs(x) * std::ldexp(1.0, -(FIXED_POINT_GAIN_FRACTION_BITS + 1));
    return gains * (step + gainRounding) + recordingRounding(p, exact);
}

double combinedVolumeStepBound(double streamGain, double deviceGain)
{
    const double steps = VOLUME_STEPS_AT_NORM * std::cbrt(streamGain * deviceGain);
    if (steps <= 0.0)
        return 0.0;
    // A product that lands halfway between steps reaches the bound exactly;
    // the double arithmetic of the gains and of this bound may part them by
    // a few of its own roundings.
    constexpr int OWN_ROUNDINGS = 8;
    return std::pow(1.0 + 0.5 / steps, 3) - 1.0 + OWN_ROUNDINGS * std::numeric_limits<double>::epsilon();
}

std::optional<SinkPrecision> sinkPrecisionOf(std::string_view format, bool onPipeWire)
{
    if (onPipeWire)
        return SinkPrecision::float32();
    struct Known {
        std::string_view prefix;
        SinkPrecision precision;
    };
    // s24-32 before s24: the longer name first.
    constexpr Known KNOWN[] = {
        {"float32", SinkPrecision::float32()},     {"s16", SinkPrecision::integer(16)},
        {"s24-32", SinkPrecision::integer(24)},    {"s24", SinkPrecision::integer(24)},
        {"s32", SinkPrecision::integer(32)},
    };
    for (const Known& k : KNOWN)
        if (format.starts_with(k.prefix))
            return k.precision;
    return std::nullopt;
}

std::string precisionWords(SinkPrecision p)
{
    if (p.encoding == SinkPrecision::Encoding::Float)
        return p.bits == FLOAT32_SIGNIFICAND_BITS ? "32-bit float"
                                                  : "float with a " + std::to_string(p.bits) + "-bit significand";
    return std::to_string(p.bits) + "-bit integer";
}

} // namespace sonivex::pathcheck
