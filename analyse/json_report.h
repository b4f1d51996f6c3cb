// The analysis as one JSON object, for scripts:
//   {"signal": "noise", "rate_hz": 44100, "channels": 2,
//    "format": "16-bit integer", "found_at": 13230000, "verdict": "exact",
//    "factor_db": {"left": 0.0, "right": 0.0}, "frames_compared": 220500,
//    "samples_beyond": 0, "dropouts": [{"at": 11025, "frames": 512,
//    "channels": "both"}], "skips": [], "period_frames": 0, "words": "...",
//    then the measurement's members (figures_json.h)}
// A mono recording's factor is {"left": dB}, and its events' channels
// "mono". Every number is finite; what was not measured is null (the
// factor of a recording that could not be lined up, the place of one not
// found, a figure that could not be read).
//
// Pure computation; any thread.
#pragma once

#include "analyse/analysis.h"
#include "pathcheck/path_check.h"

#include <string>
#include <string_view>

namespace sonivex::analyse {

// The verdict as the JSON names it: "exact", "unchanged-apart-from-level",
// "scaled", "mixed", "processed", "resampled", "not-heard".
std::string_view verdictToken(pathcheck::Verdict v);

// `text` as a JSON string, quotes and all: the quote, the backslash and
// every control character escaped; other UTF-8 passes as it is.
std::string jsonString(std::string_view text);

// One line, without a line break.
std::string jsonReport(std::string_view signalName, const WavRecording& recording, const Analysis& analysis);

} // namespace sonivex::analyse
