// A measurement in sentences, for a screen reader and the command line:
// the outcome, how the recording was lined up, the signal's figures with
// their spread and their conventions, the null residual beside the
// stimulus's own floor. The figures are written as figures.h writes them.
//
// Pure functions; any thread.
#pragma once

#include "measure/crosstalk.h"
#include "measure/measurement.h"

#include <string>

namespace sonivex::measure {

std::string measurementWords(const Measurement& m);
std::string crosstalkWords(const Crosstalk& c);

} // namespace sonivex::measure
