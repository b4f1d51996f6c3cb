/*
 * Turns an argument list into flags, values and an operand, or into the first error. scan() looks
 * through the whole list for help and version, then walks it once from left to right, and checks
 * for what is missing only after that. Errors are returned as plain strings, which become the
 * variant's text alternative.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace sonivex::cli {

namespace {

bool startsWith(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

// The result points into `syntax`, so it is good only as long as that lives.
const ValueOption* optionSpelled(const Syntax& syntax, std::string_view spelling)
{
    for (const ValueOption& option : syntax.values)
        if (std::find(option.spellings.begin(), option.spellings.end(), spelling) != option.spellings.end())
            return &option;
    return nullptr;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

} // namespace

const std::string* Scanned::value(std::string_view option) const
{
    const auto it = values.find(option);
    return it == values.end() ? nullptr : &it->second;
}

bool Scanned::flag(std::string_view name) const
{
    return flags.find(name) != flags.end();
}

Parsed<Scanned> scan(const std::vector<std::string>& args, const Syntax& syntax)
{
    // Looks at every argument before any is interpreted, so "-h" asks for help even where it
    // stands as another option's value, and help wins over version in either order.
    const auto given = [&](auto isIt) { return std::find_if(args.begin(), args.end(), isIt) != args.end(); };
    if (given([](const std::string& a) { return a == "--help" || a == "-h"; }))
        return HelpRequested{};
    if (given([](const std::string& a) { return a == "--version"; }))
        return VersionRequested{};

    Scanned scanned;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        if (std::find(syntax.flags.begin(), syntax.flags.end(), option) != syntax.flags.end()) {
            if (!scanned.flags.insert(option).second)
                return option + " given twice";
            continue;
        }
        if (syntax.operand && !startsWith(option, "-")) {
            if (scanned.operand)
                return "unexpected argument " + quoted(option) + ": " + syntax.operand->onlyOne;
            scanned.operand = option;
            continue;
        }
        std::optional<std::string> inlineValue;
        // Only a double dash splits, at the first '=': "--name=a=b" gives "a=b", and "--name="
        // gives an empty value that still counts as given. "-o=x" stays whole and is looked up as
        // it is.
        if (const std::size_t eq = option.find('='); startsWith(option, "--") && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        const ValueOption* known = optionSpelled(syntax, option);
        if (known == nullptr) {
            // "-" alone is one word too many to a tool without an operand;
            // a tool with one reads it by name, never standard input, and
            // refuses "-" as an option it does not know.
            const bool word = !startsWith(option, "-") || (option == "-" && !syntax.operand);
            return (word ? "unexpected argument " : "unknown option ") + quoted(option);
        }
        // All spellings share one key, so with "-o" and "--output" for one option, "-o a --output
        // b" is refused as given twice.
        const std::string& key = known->spellings.front();
        if (scanned.values.count(key) != 0)
            return option + " given twice";
        // The next argument is taken whatever it looks like, so "-5" can be a value; moving `i` on
        // keeps the loop from reading it again as an option.
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return option + " needs a value";
            inlineValue = args[++i];
        }
        scanned.values.emplace(key, std::move(*inlineValue));
    }

    for (const ValueOption& option : syntax.values)
        if (!option.required.empty() && scanned.value(option.spellings.front()) == nullptr)
            return "missing " + option.required;
    if (syntax.operand && !scanned.operand)
        return "missing " + syntax.operand->required;
    return scanned;
}

} // namespace sonivex::cli
