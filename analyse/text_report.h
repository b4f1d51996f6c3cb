// The analysis in sentences for a reader: the file, where in the signal it
// was found, the verdict, the path check's own words, and the measurement's
// figures in its words.
//
// Pure computation; any thread.
#pragma once

#include "analyse/analysis.h"

#include <string>

namespace sonivex::analyse {

// Lines, each ending in a line break.
std::string textReport(synth::Signal signal, const WavRecording& recording, const Analysis& analysis);

// Why no verdict can be given for noise not found, as one line.
std::string notFoundText(const NotFound& notFound);

} // namespace sonivex::analyse
