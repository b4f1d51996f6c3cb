// The path check's figures in English sentences for the user: what was
// measured, with its numbers, and nothing the measurement does not show.
//
// Pure computation; any thread.
#pragma once

#include "pathcheck/path_check.h"

#include <string>
#include <string_view>

namespace sonivex::pathcheck {

// `where` names the place the recording stands for: the device, or the
// source recorded where that is all the recording shows.
std::string describe(const PathCheck& check, const std::string& where = "the device");

// The verdict in a few words, for a heading: "exact", "resampled".
std::string_view verdictName(Verdict v);

// Dropouts and skips listed one by one in the words; the rest are counted.
inline constexpr std::size_t EVENTS_LISTED = 5;

} // namespace sonivex::pathcheck
