#include "measure/intermodulation.h"

#include <cmath>

namespace sonivex::measure {

namespace {

double u(const SpectrumView& v, std::int32_t hz)
{
    return std::abs(v.recorded[binOf(hz)]);
}

} // namespace

SmpteFigures smpteFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t lowHz, std::int32_t highHz)
{
    SmpteFigures s{lowHz, highHz, {}};
    const std::int32_t f1 = lowHz;
    const std::int32_t f2 = highHz;
    const auto d2 = [&](const SpectrumView& v) { return (u(v, f2 - f1) + u(v, f2 + f1)) / u(v, f2); };
    const auto d3 = [&](const SpectrumView& v) { return (u(v, f2 - 2 * f1) + u(v, f2 + 2 * f1)) / u(v, f2); };
    const auto d2r = [&](const SpectrumView& v) { return std::hypot(u(v, f2 - f1), u(v, f2 + f1)) / u(v, f2); };
    const auto d3r = [&](const SpectrumView& v) { return std::hypot(u(v, f2 - 2 * f1), u(v, f2 + 2 * f1)) / u(v, f2); };
    for (const ChannelBlocks& c : blocks)
        s.channels.push_back({figureOf(c, d2), figureOf(c, d3),
                              figureOf(c, [&](const SpectrumView& v) { return std::hypot(d2(v), d3(v)); }),
                              figureOf(c, d2r), figureOf(c, d3r),
                              figureOf(c, [&](const SpectrumView& v) { return std::hypot(d2r(v), d3r(v)); })});
    return s;
}

DifferenceFrequencyFigures differenceFrequencyFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t lowHz,
                                                      std::int32_t highHz)
{
    DifferenceFrequencyFigures d{lowHz, highHz, {}};
    const std::int32_t f1 = lowHz;
    const std::int32_t f2 = highHz;
    const auto both = [&](const SpectrumView& v) { return u(v, f1) + u(v, f2); };
    for (const ChannelBlocks& c : blocks)
        d.channels.push_back(
            {figureOf(c, [&](const SpectrumView& v) { return u(v, f2 - f1) / both(v); }),
             figureOf(c, [&](const SpectrumView& v) { return (u(v, 2 * f1 - f2) + u(v, 2 * f2 - f1)) / both(v); })});
    return d;
}

} // namespace sonivex::measure
