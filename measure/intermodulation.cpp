/*
 * Reads two-tone distortion off the block spectra, as ratios of product bins to tone bins, for the
 * modulation and the difference-frequency methods. Each method defines its ratios once, as
 * functions of a spectrum, and applies them to recorded and written spectra alike. leastAgainst
 * first sets the smallest ratio the arithmetic can resolve for a channel, and recordedFigure and
 * writtenFigure hold each result against it.
 */
#include "measure/intermodulation.h"

#include "measure/arithmetic_floor.h"
#include "measure/signal_model.h"

#include <cmath>
#include <numeric>

namespace sonivex::measure {

namespace {

// Left unscaled, as the factor 2 / N of an amplitude cancels in each ratio. The index is not
// checked, so `hz` must lie between 0 and the last bin; a negative one would wrap to a huge index.
double u(const Spectrum& s, std::int32_t hz)
{
    return std::abs(s[binOf(hz)]);
}

// The least ratio of products to a tone (its amplitude in full scale, read
// at `tonesHz` and summed) that the arithmetic resolves in spectrum `s`.
double leastAgainst(const Spectrum& s, std::initializer_list<std::int32_t> tonesHz)
{
    double power = 0.0;
    for (std::size_t k = 0; k < s.size(); ++k)
        power += powerOf(s[k], k);
    double tone = 0.0;
    for (const std::int32_t hz : tonesHz)
        tone += amplitudeOf(s[binOf(hz)]);
    return leastResolvedRatio(arithmeticFloorShare(BLOCK_FRAMES), tone, power);
}

// A ratio read off the recorded spectra, block by block and averaged, and
// off the written frames' averaged spectrum: each resolved, or not.
template <typename Ratio>
Figure recordedFigure(const ChannelBlocks& c, double least, Ratio ratio)
{
    // The figure comes from the mean spectrum and its spread from the single blocks. A silent
    // block yields 0 / 0, and spreadOf leaves that out.
    return resolvedRatio(figureOf(c, [&](const SpectrumView& v) { return ratio(v.recorded); }), least);
}
template <typename Ratio>
double writtenFigure(const ChannelBlocks& c, double least, Ratio ratio)
{
    return resolvedRatio({ratio(c.mean.written), 0.0}, least).value;
}

} // namespace

SmpteFigures smpteFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t lowHz, std::int32_t highHz)
{
    SmpteFigures s{lowHz, highHz, {}};
    const std::int32_t f1 = lowHz;
    const std::int32_t f2 = highHz;
    // The sidebands lie about the upper tone: 250 and 8,000 Hz give 7,750 and 8,250 Hz here, and
    // 7,500 and 8,500 Hz for d3. `highHz` must therefore exceed twice `lowHz`.
    const auto d2 = [&](const Spectrum& v) { return (u(v, f2 - f1) + u(v, f2 + f1)) / u(v, f2); };
    const auto d3 = [&](const Spectrum& v) { return (u(v, f2 - 2 * f1) + u(v, f2 + 2 * f1)) / u(v, f2); };
    // A d2 of 3 % and a d3 of 4 % make a total of 5 %.
    const auto total = [&](const Spectrum& v) { return std::hypot(d2(v), d3(v)); };
    const auto d2r = [&](const Spectrum& v) { return std::hypot(u(v, f2 - f1), u(v, f2 + f1)) / u(v, f2); };
    const auto d3r = [&](const Spectrum& v) { return std::hypot(u(v, f2 - 2 * f1), u(v, f2 + 2 * f1)) / u(v, f2); };
    const auto totalr = [&](const Spectrum& v) { return std::hypot(d2r(v), d3r(v)); };
    for (const ChannelBlocks& c : blocks) {
        const double least = leastAgainst(c.mean.recorded, {f2});
        const double writtenLeast = leastAgainst(c.mean.written, {f2});
        // Filled by position: six of these are Figures, so a changed order would still compile and
        // swap them silently.
        s.channels.push_back({recordedFigure(c, least, d2), recordedFigure(c, least, d3),
                              recordedFigure(c, least, total), recordedFigure(c, least, d2r),
                              recordedFigure(c, least, d3r), recordedFigure(c, least, totalr),
                              writtenFigure(c, writtenLeast, total)});
    }
    return s;
}

DifferenceFrequencyFigures differenceFrequencyFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t lowHz,
                                                      std::int32_t highHz)
{
    DifferenceFrequencyFigures d{lowHz, highHz, {}};
    const std::int32_t f1 = lowHz;
    const std::int32_t f2 = highHz;
    const auto both = [&](const Spectrum& v) { return u(v, f1) + u(v, f2); };
    const auto d2 = [&](const Spectrum& v) { return u(v, f2 - f1) / both(v); };
    // With 18,000 and 19,000 Hz these products fall at 17,000 and 20,000 Hz, and d2's at 1,000 Hz.
    const auto d3 = [&](const Spectrum& v) { return (u(v, 2 * f1 - f2) + u(v, 2 * f2 - f1)) / both(v); };
    for (const ChannelBlocks& c : blocks) {
        // Both tones are passed because the ratios divide by their sum; the floor must use the
        // same divisor.
        const double least = leastAgainst(c.mean.recorded, {f1, f2});
        const double writtenLeast = leastAgainst(c.mean.written, {f1, f2});
        d.channels.push_back({recordedFigure(c, least, d2), recordedFigure(c, least, d3),
                              writtenFigure(c, writtenLeast, d2), writtenFigure(c, writtenLeast, d3)});
    }
    return d;
}

} // namespace sonivex::measure
