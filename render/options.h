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
struct VersionRequested {};

// The arguments after the program name. An error is one line of text
// without the program name. --help, then --version, win over everything else.
std::variant<Options, HelpRequested, VersionRequested, std::string> parseOptions(const std::vector<std::string>& args);

std::string usageText();
// "sonivex-render 1.0.0.0" and a line break: the version of the build.
std::string versionText();

} // namespace sonivex::render
