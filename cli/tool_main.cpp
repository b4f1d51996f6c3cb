/*
 * Writes a tool's text and errors to the standard streams and returns the exit status.
 */
#include "cli/tool_main.h"

#include <cstdio>

namespace sonivex::cli {

std::string versionText(std::string_view name)
{
    return std::string(name) + " " SONIVEX_VERSION "\n";
}

int printed(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    return EXIT_OK;
}

int failed(std::string_view name, const Failure& failure)
{
    // A string_view need not end in a null, so its length bounds the print.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), failure.reason.c_str());
    return failure.status;
}

} // namespace sonivex::cli
