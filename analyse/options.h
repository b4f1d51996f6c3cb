// The command line of sonivex-analyse, parsed without side effects.
#pragma once

#include "cli/command_line.h"
#include "synth/synth.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::analyse {

struct Options {
    synth::Signal signal = synth::Signal::Noise;
    // The bar's position the recording was played at, in dB of attenuation;
    // none for a stream volume of 1.
    std::optional<int> attenuationDb;
    bool json = false;
    std::string file;
};

inline constexpr std::string_view PROGRAM = "sonivex-analyse";

using cli::HelpRequested;
using cli::VersionRequested;

// The arguments after the program name, scanned as every tool's are
// (cli::scan): --help, then --version, win over everything else.
cli::Parsed<Options> parseOptions(const std::vector<std::string>& args);

std::string usageText();
// "sonivex-analyse 1.0.0.0" and a line break: the version of the build.
std::string versionText();

} // namespace sonivex::analyse
