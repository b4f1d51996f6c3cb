// The path check's figures in English sentences for the user: what was
// measured, with its numbers, and nothing the measurement does not show.
//
// Pure computation; any thread.
#pragma once

#include "pathcheck/path_check.h"

#include <string>
#include <string_view>

namespace sonivex::pathcheck {

std::string describe(const PathCheck& check);

// The verdict in a few words, for a heading: "exact", "resampled".
std::string_view verdictName(Verdict v);

// Dropouts and skips listed one by one in the words; the rest are counted.
inline constexpr std::size_t EVENTS_LISTED = 5;

} // namespace sonivex::pathcheck
