#include "render/signal_names.h"

#include <array>
#include <utility>

namespace sonivex::render {

namespace {

using synth::Signal;

constexpr std::array<std::pair<Signal, std::string_view>, synth::SIGNAL_COUNT> NAMES{{
    {Signal::Noise, "noise"},
    {Signal::Sine1050, "sine-1050"},
    {Signal::Sine1050Antiphase, "sine-1050-antiphase"},
    {Signal::Square441, "square-441"},
    {Signal::Imd60_7000, "imd-60-7000"},
    {Signal::Imd5000_6000, "imd-5000-6000"},
    {Signal::Imd8000_9000, "imd-8000-9000"},
}};

} // namespace

std::optional<Signal> signalFromName(std::string_view name)
{
    for (const auto& [signal, n] : NAMES) {
        if (n == name)
            return signal;
    }
    return std::nullopt;
}

std::string_view nameOf(Signal s)
{
    for (const auto& [signal, n] : NAMES) {
        if (signal == s)
            return n;
    }
    return {};
}

std::string allSignalNames()
{
    std::string all;
    for (const auto& [signal, n] : NAMES) {
        if (!all.empty())
            all += ", ";
        all += n;
    }
    return all;
}

} // namespace sonivex::render
