// The command line as every Sonivex tool reads it: options with a value
// (`--name VALUE`, `--name=VALUE`), options without one, at most one operand,
// and -h/--help and --version, which win over everything else. Scanning only
// finds what each option was given; the tool checks the values.
//
// Pure computation; any thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sonivex::cli {

struct ValueOption {
    // Its spellings, "-o" and "--output"; the first is its key in Scanned.
    std::vector<std::string> spellings;
    // What "missing " is followed by when it is not given, as
    // "--seconds S"; empty where it may be left out.
    std::string required = {};
};

// The one argument that is not an option, as a file to read.
struct Operand {
    // What "missing " is followed by when it is not given.
    std::string required;
    // Why a second one is refused.
    std::string onlyOne;
};

struct Syntax {
    std::vector<ValueOption> values;
    std::vector<std::string> flags = {}; // options without a value, as "--json"
    std::optional<Operand> operand = std::nullopt;
};

struct Scanned {
    std::map<std::string, std::string, std::less<>> values; // by first spelling
    std::set<std::string, std::less<>> flags;
    std::optional<std::string> operand;

    // The value given to the option of that first spelling; null if none.
    const std::string* value(std::string_view option) const;
    bool flag(std::string_view name) const;
};

struct HelpRequested {};
struct VersionRequested {};

// What a tool's command line comes to; an error is one line of text without
// the program name.
template <typename Options>
using Parsed = std::variant<Options, HelpRequested, VersionRequested, std::string>;

// The arguments after the program name. The first error, in the order met:
// an unknown option, an unexpected argument, an option given twice or
// without its value, then the first required option missing in the order of
// the syntax, then the operand.
Parsed<Scanned> scan(const std::vector<std::string>& args, const Syntax& syntax);

// scan, and what it found made into the tool's Options by `make`, which
// checks the values and says why one is refused.
template <typename Options, typename Make>
Parsed<Options> parse(const std::vector<std::string>& args, const Syntax& syntax, Make make)
{
    Parsed<Scanned> scanned = scan(args, syntax);
    if (const Scanned* given = std::get_if<Scanned>(&scanned)) {
        std::variant<Options, std::string> made = make(*given);
        if (std::string* error = std::get_if<std::string>(&made))
            return std::move(*error);
        return std::get<Options>(std::move(made));
    }
    if (std::holds_alternative<HelpRequested>(scanned))
        return HelpRequested{};
    if (std::holds_alternative<VersionRequested>(scanned))
        return VersionRequested{};
    return std::get<std::string>(std::move(scanned));
}

} // namespace sonivex::cli
