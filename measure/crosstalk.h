// Crosstalk both ways from two runs of the 1,050 Hz tone on one path, one
// in phase and one in antiphase. Each channel's gain at the fundamental is
// its own path plus the other channel's leak times the written other
// channel over this one: g + k * q, with q near 1 in phase and near -1 in
// antiphase (its exact value comes from the written frames). Two runs give
// two such equations per channel: k = (G_in - G_anti) / (q_in - q_anti),
// the leak into it, and g = G_in - k * q_in. A crosstalk below what the
// runs' gains, uncertain by their spread from block to block and at least
// by the arithmetic's resolution of them (measure/arithmetic_floor.h),
// could show without it is told as below that floor.
//
// Pure computation; any thread.
#pragma once

#include "measure/tone_figures.h"

#include <optional>

namespace sonivex::measure {

struct Crosstalk {
    // The leak of the right channel into the left, and of the left into
    // the right, each against that channel's own path, in dB; minus
    // infinity below the floor.
    double rightIntoLeftDb = 0.0;
    double leftIntoRightDb = 0.0;
    // The smallest crosstalk the pair can tell, in dB.
    double floorDb = 0.0;
};

// Nothing unless both runs are stereo 1,050 Hz measurements.
std::optional<Crosstalk> crosstalkOf(const ToneFigures& inPhase, const ToneFigures& antiphase);

} // namespace sonivex::measure
