// What the two fills share beyond the per-sample rules.
#pragma once

#include "synth/sample_rules.h"
#include "synth/synth.h"

#include <cstdint>

namespace sonivex::synth {

// Writes one rule frame by frame exactly as the fill is defined; the
// reference fill uses it for everything, the fast fill for generator states
// outside what its vector path is made for.
void writeRuleLiterally(Generator& g, Rule rule, std::uint8_t* buffer);

} // namespace sonivex::synth
