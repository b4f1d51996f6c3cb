/*
 * Turns spectrum bins into chart points and works out the axes that hold them. axisRanges takes
 * its top from plotPoints, so a loud bin below the shown band cannot stretch the level axis, and
 * residualLine spans the frequency range that axisRanges returns.
 */
#include "pathcheck/spectrum_plot.h"

#include "synth/synth.h"

#include <algorithm>
#include <cmath>

namespace sonivex::pathcheck {

namespace {

double nyquistHz(const Spectrum& s)
{
    // An empty spectrum is caught first, since size() - 1 would wrap round to a huge number.
    return s.levelDbfs.empty() ? 0.0 : s.binWidthHz * static_cast<double>(s.levelDbfs.size() - 1);
}

} // namespace

double drawnLevel(double dbfs)
{
    return std::max(dbfs, LEVEL_FLOOR_DBFS);
}

std::size_t firstShownBin(const Spectrum& spectrum)
{
    // Without a bin width no bin has a frequency; returning the size leaves plotPoints' loop
    // nothing to do.
    if (spectrum.binWidthHz <= 0.0)
        return spectrum.levelDbfs.size();
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(LOWEST_SHOWN_HZ / spectrum.binWidthHz)));
}

std::vector<PlotPoint> plotPoints(const Spectrum& spectrum)
{
    std::vector<PlotPoint> points;
    for (std::size_t k = firstShownBin(spectrum); k < spectrum.levelDbfs.size(); ++k)
        points.push_back({static_cast<double>(k) * spectrum.binWidthHz, drawnLevel(spectrum.levelDbfs[k])});
    return points;
}

AxisRanges axisRanges(const SpectrumPair& spectra, std::optional<double> residualLevelDbfs)
{
    AxisRanges r;
    r.highestHz = std::max(nyquistHz(spectra.written), nyquistHz(spectra.recorded));
    if (r.highestHz <= LOWEST_SHOWN_HZ)
        r.highestHz = synth::SAMPLE_RATE_HZ / 2.0;
    double loudest = residualLevelDbfs.value_or(LEVEL_FLOOR_DBFS);
    for (const Spectrum* s : {&spectra.written, &spectra.recorded})
        for (const PlotPoint& p : plotPoints(*s))
            loudest = std::max(loudest, p.dbfs);
    // A loudest level of 3 dBFS gives 20 * ceil(0.15) = 20; -35 gives -20, which LEVEL_TOP_DBFS
    // lifts to 0.
    r.topDbfs = std::max(LEVEL_TOP_DBFS, LEVEL_GRID_STEP_DB * std::ceil(loudest / LEVEL_GRID_STEP_DB));
    return r;
}

std::vector<PlotPoint> residualLine(const AxisRanges& ranges, double residualLevelDbfs)
{
    const double level = drawnLevel(residualLevelDbfs);
    return {{ranges.lowestHz, level}, {ranges.highestHz, level}};
}

} // namespace sonivex::pathcheck
