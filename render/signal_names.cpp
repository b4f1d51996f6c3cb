/*
 * Translates between signals and their command-line names by way of the SIGNALS table, so parsing,
 * help and error texts all follow that one list.
 */
#include "render/signal_names.h"

namespace sonivex::render {

using synth::Signal;
using synth::SIGNALS;

namespace {

constexpr const char* SIGNAL_OPTION = "--signal";

} // namespace

std::optional<Signal> signalFromName(std::string_view name)
{
    // The match is exact and case-sensitive; an empty or abbreviated name finds nothing unless the
    // table holds it.
    for (const auto& info : SIGNALS) {
        if (info.renderName == name)
            return info.signal;
    }
    return std::nullopt;
}

std::string_view nameOf(Signal s)
{
    return synth::infoOf(s).renderName;
}

std::string allSignalNames()
{
    std::string all;
    for (const auto& info : SIGNALS) {
        if (!all.empty())
            all += ", ";
        all += info.renderName;
    }
    return all;
}

cli::ValueOption signalOption()
{
    return {{SIGNAL_OPTION}, "--signal NAME (one of " + allSignalNames() + ")"};
}

std::variant<Signal, std::string> signalGiven(const cli::Scanned& given)
{
    // The pointer is not tested, so the scan must already have ensured that the option is there.
    const std::string& name = *given.value(SIGNAL_OPTION);
    if (const std::optional<Signal> signal = signalFromName(name))
        return *signal;
    return "unknown signal '" + name + "'; valid: " + allSignalNames();
}

} // namespace sonivex::render
