// What a sample format keeps of a sample, by its SPA name, and whether a
// conversion between two keeps every value of the first.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace sonivex::route {

enum class SampleKind { Integer, Float };

struct SampleFormatInfo {
    SampleKind kind = SampleKind::Integer;
    // The bits of precision a value carries: an integer's width, a float's
    // significand (24 for F32, 53 for F64).
    int precisionBits = 0;

    bool operator==(const SampleFormatInfo&) const = default;
};

// "S16LE", "S24_32BE", "U8P", "F32P"...: byte order, packing and planarity
// do not change a value. Nothing for a name that is no PCM format
// ("ENCODED", "ULAW") or that this program does not know.
std::optional<SampleFormatInfo> sampleFormatInfo(std::string_view spaName);

enum class FormatChange {
    Same,      // every value kept, at the same precision
    Widening,  // every value kept, in a wider format
    Narrowing, // some values cannot be kept
    Unknown,   // a format this program does not know
};

FormatChange formatChange(std::string_view from, std::string_view to);

} // namespace sonivex::route
