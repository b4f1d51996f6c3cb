#include "route/sample_format.h"

#include <cctype>

namespace sonivex::route {

namespace {

// A float's significand with its hidden bit.
constexpr int F32_PRECISION_BITS = 24;
constexpr int F64_PRECISION_BITS = 53;
constexpr int F32_BITS = 32;
constexpr int F64_BITS = 64;

} // namespace

std::optional<SampleFormatInfo> sampleFormatInfo(std::string_view spaName)
{
    if (spaName.size() < 2)
        return std::nullopt;
    const char kind = spaName.front();
    if (kind != 'S' && kind != 'U' && kind != 'F')
        return std::nullopt;
    std::size_t at = 1;
    int bits = 0;
    while (at < spaName.size() && std::isdigit(static_cast<unsigned char>(spaName[at])) != 0)
        bits = bits * 10 + (spaName[at++] - '0');
    // What may follow the width: a container ("_32"), byte order, planar.
    const std::string_view rest = spaName.substr(at);
    if (bits == 0 || !(rest.empty() || rest == "LE" || rest == "BE" || rest == "OE" || rest == "P" ||
                       rest == "_32" || rest == "_32LE" || rest == "_32BE" || rest == "_32OE" || rest == "_32P"))
        return std::nullopt;
    if (kind == 'F') {
        if (bits == F32_BITS)
            return SampleFormatInfo{SampleKind::Float, F32_PRECISION_BITS};
        if (bits == F64_BITS)
            return SampleFormatInfo{SampleKind::Float, F64_PRECISION_BITS};
        return std::nullopt;
    }
    return SampleFormatInfo{SampleKind::Integer, bits};
}

FormatChange formatChange(std::string_view from, std::string_view to)
{
    const auto a = sampleFormatInfo(from);
    const auto b = sampleFormatInfo(to);
    if (!a || !b)
        return FormatChange::Unknown;
    if (*a == *b)
        return FormatChange::Same;
    // A float's exponent keeps every integer its significand spans, but an
    // integer cannot keep a float's fractions below its step.
    const bool keeps = b->precisionBits >= a->precisionBits &&
                       !(a->kind == SampleKind::Float && b->kind == SampleKind::Integer);
    return keeps ? FormatChange::Widening : FormatChange::Narrowing;
}

} // namespace sonivex::route
