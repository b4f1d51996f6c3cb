#include "analyse/json_report.h"

#include "analyse/figures_json.h"
#include "pathcheck/precision.h"
#include "pathcheck/words.h"
#include "units/decibels.h"

#include <cmath>
#include <cstdio>

namespace sonivex::analyse {

namespace {

using pathcheck::Verdict;

constexpr int DB_DECIMALS = 4;
// What a JSON string cannot hold as it is: the C0 controls, below the
// space, and DEL, which is escaped too so that the line prints cleanly.
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;

std::string number(std::size_t n)
{
    return std::to_string(n);
}

std::string number(std::ptrdiff_t n)
{
    return std::to_string(n);
}

// A gain in dB of its size, or null where there is none to take the log of.
std::string gainDb(double linear)
{
    const double db = units::amplitudeDb(std::abs(linear));
    if (!std::isfinite(db))
        return "null";
    char text[32];
    // No "-0.0000" for a gain of 1 that rounding left a hair below it.
    std::snprintf(text, sizeof text, "%.*f", DB_DECIMALS, std::abs(db) < 0.5e-4 ? 0.0 : db);
    return text;
}

// A mono recording is checked in both channels alike: its events are its
// one channel's.
std::string_view channelsToken(pathcheck::Channels c, bool mono)
{
    if (mono)
        return "mono";
    switch (c) {
    case pathcheck::Channels::Both:
        return "both";
    case pathcheck::Channels::Left:
        return "left";
    case pathcheck::Channels::Right:
        return "right";
    }
    return {};
}

template <typename Event>
std::string events(const std::vector<Event>& list, bool mono)
{
    std::string s = "[";
    for (const Event& e : list) {
        if (s.size() > 1)
            s += ", ";
        s += "{\"at\": " + number(e.atFrame) + ", \"frames\": " + number(e.frames) +
             ", \"channels\": " + jsonString(channelsToken(e.channels, mono)) + "}";
    }
    return s + "]";
}

// Only a recording lined up with the written frames has a factor.
bool measured(Verdict v)
{
    return v != Verdict::Resampled && v != Verdict::NotHeard;
}

} // namespace

std::string_view verdictToken(Verdict v)
{
    switch (v) {
    case Verdict::Exact:
        return "exact";
    case Verdict::UnchangedApartFromStreamVolume:
        return "unchanged-apart-from-level";
    case Verdict::Scaled:
        return "scaled";
    case Verdict::Mixed:
        return "mixed";
    case Verdict::Processed:
        return "processed";
    case Verdict::Resampled:
        return "resampled";
    case Verdict::NotHeard:
        return "not-heard";
    }
    return {};
}

std::string jsonString(std::string_view text)
{
    std::string s = "\"";
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            s += '\\';
            s += ch;
        } else if (ch == '\n') {
            s += "\\n";
        } else if (byte < FIRST_PRINTABLE || byte == DELETE) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            s += escaped;
        } else {
            s += ch;
        }
    }
    return s + "\"";
}

std::string jsonReport(std::string_view signalName, const WavRecording& recording, const Analysis& analysis)
{
    const pathcheck::PathCheck& c = analysis.check;
    const bool mono = recording.channels == 1;
    const std::string factor =
        !measured(c.verdict) ? "null"
        : mono               ? "{\"left\": " + gainDb(c.measuredFactor.left) + "}"
                             : "{\"left\": " + gainDb(c.measuredFactor.left) +
                                   ", \"right\": " + gainDb(c.measuredFactor.right) + "}";
    return "{\"signal\": " + jsonString(signalName) +
           ", \"rate_hz\": " + std::to_string(recording.rateHz) +
           ", \"channels\": " + std::to_string(recording.channels) +
           ", \"format\": " + jsonString(pathcheck::precisionWords(precisionOf(recording.format))) +
           ", \"found_at\": " + (analysis.foundAt ? number(*analysis.foundAt) : "null") +
           ", \"verdict\": " + jsonString(verdictToken(c.verdict)) +
           ", \"factor_db\": " + factor +
           ", \"frames_compared\": " + number(c.framesCompared) +
           ", \"samples_beyond\": " + number(c.samplesBeyondPrecision) +
           ", \"dropouts\": " + events(c.dropouts, mono) +
           ", \"skips\": " + events(c.skips, mono) +
           ", \"period_frames\": " + number(c.periodFrames) +
           ", \"words\": " + jsonString(pathcheck::describe(c)) + ", " + figuresMembers(analysis.measurement) + "}";
}

} // namespace sonivex::analyse
