// The phase step, inline so the fill loops keep the phases in registers.
#pragma once

#include "synth/synth.h"

namespace sonivex::synth {

// One step of a phase that holds a double value: the increment is added in
// extended precision, the sum rounded to double once, then wrapped once
// (exactly). Taking and giving the phase as long double lets a loop keep it
// on the x87 stack from frame to frame instead of moving it through SSE.
inline long double advancePhase(long double phase, long double increment)
{
    const long double stored = static_cast<double>(phase + increment);
    return stored > PHASE_TURN ? stored - PHASE_TURN : stored;
}

} // namespace sonivex::synth
