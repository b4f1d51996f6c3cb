// A route in words: one line a user reads at a glance (and a screen reader
// reads aloud), and a sentence a hop for the report. They say only what the
// graph shows; where it cannot see, they say so. Figures as the path check
// writes them (units/figures.h).
//
// Pure functions; any thread.
#pragma once

#include "route/effect.h"
#include "route/route.h"
#include "route/tap.h"

#include <string>
#include <vector>

namespace sonivex::route {

// "Sonivex → Effects Sink → 3 filters → Built-in Audio, ALSA, 48,000 Hz,
// S32LE": the hops by name, filters in a row counted as one step, the end
// with what it is.
std::string routeLine(const Route& route);

// Every route's line, parted by "; ", or the sentence that the graph shows
// no route.
std::string routesLine(const std::vector<Route>& routes);

// What an effect does, as a clause: "resampled from 44,100 Hz to 48,000 Hz".
std::string effectWords(const Effect& effect);

// A sentence for each hop, and one for how the route ends.
std::vector<std::string> hopSentences(const Route& route);

// A change before the last tap, as a sentence naming its hop: "At
// loopback-1-12, the samples are scaled by −18.1 dB."
std::string changeSentence(const Change& change);

// What happens after the last tap: that every step is a known identity, or
// each step that is not.
std::string afterTapSentence(const TapPlan& plan);

} // namespace sonivex::route
