// The measurement's figures as members of the analysis's JSON object: the
// outcome, the figures in words, each figure of the flat view under its
// key, their spreads and their conventions:
//   "outcome": "measured", "figures_words": "...",
//   "drift_ppm": 0, "level_dbfs": [-3.0103, -3.0103], ...,
//   "spreads": {"drift_ppm": 0, "level_dbfs": [0.0001, 0.0001], ...},
//   "conventions": {"drift_ppm": "...", ...}
// A figure with one row (of the whole recording, or of a mono one's one
// channel) is that row; with one row a channel, a list of rows, left
// first. A row of one value is a number, a longer one a list. What is not
// finite is null. The keys come in the flat view's order.
//
// Pure computation; any thread.
#pragma once

#include "measure/measurement.h"

#include <string>
#include <string_view>

namespace sonivex::analyse {

// "measured", "silent", "not-the-signal", "too-short".
std::string_view outcomeToken(measure::Outcome o);

// The members, without the braces around them, separated by ", ".
std::string figuresMembers(const measure::Measurement& m);

} // namespace sonivex::analyse
