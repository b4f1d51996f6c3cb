// The frame of a Sonivex tool's main(): the command line parsed, help and
// version printed, a bad command line or a failed run told as one line
// "NAME: reason" on standard error, and the exit status.
//
// runTool, printed and failed write to the standard streams: main()'s
// thread only.
#pragma once

#include "cli/command_line.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::cli {

inline constexpr int EXIT_OK = 0;
// Bad arguments, or a file that cannot be read or written.
inline constexpr int EXIT_BAD = 2;

struct Failure {
    std::string reason; // one line, without the program name
    int status = EXIT_BAD;
};

template <typename Options>
struct Tool {
    std::string_view name;
    Parsed<Options> (*parse)(const std::vector<std::string>& args);
    std::string (*usage)();
    std::string (*version)();
    // Nothing when it succeeded.
    std::optional<Failure> (*run)(const Options& options);
};

// "NAME 1.0.0.0" and a line break: the version of the build, which
// --version prints.
std::string versionText(std::string_view name);

// What main() returns; the text goes to standard output.
int printed(const std::string& text);
int failed(std::string_view name, const Failure& failure);

template <typename Options>
int runTool(const Tool<Options>& tool, int argc, char** argv)
{
    const Parsed<Options> parsed = tool.parse(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<HelpRequested>(parsed))
        return printed(tool.usage());
    if (std::holds_alternative<VersionRequested>(parsed))
        return printed(tool.version());
    if (const std::string* error = std::get_if<std::string>(&parsed))
        return failed(tool.name, {*error + " (see --help)", EXIT_BAD});
    if (const std::optional<Failure> failure = tool.run(std::get<Options>(parsed)))
        return failed(tool.name, *failure);
    return EXIT_OK;
}

} // namespace sonivex::cli
