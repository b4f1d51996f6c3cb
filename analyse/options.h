// The command line of sonivex-analyse, parsed without side effects.
#pragma once

#include "synth/synth.h"

#include <optional>
#include <string>
#include <variant>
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

struct HelpRequested {};
struct VersionRequested {};

// The arguments after the program name. An error is one line of text
// without the program name. --help, then --version, win over everything else.
std::variant<Options, HelpRequested, VersionRequested, std::string> parseOptions(const std::vector<std::string>& args);

std::string usageText();
// "sonivex-analyse 1.0.0.0" and a line break: the version of the build.
std::string versionText();

} // namespace sonivex::analyse
