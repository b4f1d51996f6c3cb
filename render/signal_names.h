// The signal names of the command line.
#pragma once

#include "synth/synth.h"

#include <optional>
#include <string>
#include <string_view>

namespace sonivex::render {

std::optional<synth::Signal> signalFromName(std::string_view name);
std::string_view nameOf(synth::Signal s);
// "noise, sine-1050, ..." in the order of the window's buttons.
std::string allSignalNames();

} // namespace sonivex::render
