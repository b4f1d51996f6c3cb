// The command line of sonivex-render, parsed without side effects.
#pragma once

#include "cli/command_line.h"
#include "synth/synth.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::render {

enum class Format { Wav, Raw };

struct Options {
    synth::Signal signal = synth::Signal::Noise;
    std::uint64_t frames = 0;
    Format format = Format::Wav;
    std::string output; // "-" is standard output
};

inline constexpr std::string_view PROGRAM = "sonivex-render";

using cli::HelpRequested;
using cli::VersionRequested;

// The arguments after the program name, scanned as every tool's are
// (cli::scan): --help, then --version, win over everything else.
cli::Parsed<Options> parseOptions(const std::vector<std::string>& args);

std::string usageText();
// "sonivex-render 1.0.0.0" and a line break: the version of the build.
std::string versionText();

} // namespace sonivex::render
