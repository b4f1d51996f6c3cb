// The signal names of the command line, and the --signal option every tool
// that takes a signal reads them by.
#pragma once

#include "cli/command_line.h"
#include "synth/synth.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sonivex::render {

std::optional<synth::Signal> signalFromName(std::string_view name);
std::string_view nameOf(synth::Signal s);
// "noise, sine-1050, ..." in the order of the window's buttons.
std::string allSignalNames();

// --signal NAME, which such a tool requires.
cli::ValueOption signalOption();
// The signal that --signal names, or why it names none; `given` scanned by
// a syntax with signalOption(), which a missing --signal has refused.
std::variant<synth::Signal, std::string> signalGiven(const cli::Scanned& given);

} // namespace sonivex::render
