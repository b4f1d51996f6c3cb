// A command-line tool run as a user runs it, for the tools' tests: its exit
// status and all it wrote to standard output and standard error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace sonivex::testing {

struct Outcome {
    int exitCode = -1; // 128 + the signal's number where a signal ended it
    std::string out;
    std::string err;
};

struct RunSettings {
    std::filesystem::path workingDirectory = {}; // empty: the test's own
    std::optional<rlim_t> fileSizeLimit = std::nullopt; // RLIMIT_FSIZE, in bytes
};

// Runs `program` with `args` and waits for it to end. Throws where it cannot
// be started; a program that cannot be executed exits 127.
Outcome runTool(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings = {});

} // namespace sonivex::testing
