#include "render/signal_names.h"

namespace sonivex::render {

using synth::Signal;
using synth::SIGNALS;

std::optional<Signal> signalFromName(std::string_view name)
{
    for (const auto& spec : SIGNALS) {
        if (spec.renderName == name)
            return spec.signal;
    }
    return std::nullopt;
}

std::string_view nameOf(Signal s)
{
    return synth::specOf(s).renderName;
}

std::string allSignalNames()
{
    std::string all;
    for (const auto& spec : SIGNALS) {
        if (!all.empty())
            all += ", ";
        all += spec.renderName;
    }
    return all;
}

} // namespace sonivex::render
