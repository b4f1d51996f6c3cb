/*
 * Translates between signals and their command-line names by reading the SIGNALS table, so lookup,
 * reverse lookup and listing agree.
 */
#include "render/signal_names.h"

namespace sonivex::render {

using synth::Signal;
using synth::SIGNALS;

std::optional<Signal> signalFromName(std::string_view name)
{
    for (const auto& info : SIGNALS) {
        // The match is exact and case-sensitive; other text ends in nullopt.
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

} // namespace sonivex::render
