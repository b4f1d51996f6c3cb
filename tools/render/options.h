// The command line of sonivex-render, parsed without side effects.
#pragma once

#include "synth/synth.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sonivex::render {

enum class Format { Wav, Raw };

struct Options {
    synth::Signal signal = synth::Signal::Noise;
    std::uint64_t frames = 0;
    Format format = Format::Wav;
    std::string output; // "-" is standard output
};

struct HelpRequested {};

// The arguments after the program name. An error is one line of text
// without the program name.
std::variant<Options, HelpRequested, std::string> parseOptions(const std::vector<std::string>& args);

std::string usageText();

} // namespace sonivex::render
