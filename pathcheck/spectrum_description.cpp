#include "pathcheck/spectrum_description.h"

#include "pathcheck/spectrum_plot.h"
#include "units/decibels.h"
#include "units/figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

namespace sonivex::pathcheck {

using namespace units;

namespace {

constexpr double MINUS_INFINITY = -std::numeric_limits<double>::infinity();
constexpr int LEVEL_DECIMALS = 1;
// A tone's bin is the one nearest it.
constexpr double MAX_OFFSET_BINS = 0.5;
// The axis's ends fall on the grid: whole decibels.
constexpr int AXIS_DECIMALS = 0;

struct FoundPeak {
    std::size_t bin = 0;
    Peak peak;
};

// The median of `values`, which it reorders; minus infinity for none.
double medianOf(std::vector<double>& values)
{
    if (values.empty())
        return MINUS_INFINITY;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Where a tone between bins lies, from its bin and the louder neighbour
// (Grandke's estimate, exact for one tone under a Hann window): a tone
// `offset` bins from a bin's centre reads sinc(offset) / (1 - offset^2)
// there, so the neighbours' ratio gives the offset and the offset the loss.
Peak toneAt(double left, double level, double right, std::size_t bin, double binWidthHz)
{
    const double louder = std::max(left, right);
    const double ratio = amplitudeRatio(louder - level);
    const double offset = std::clamp((2.0 * ratio - 1.0) / (ratio + 1.0), 0.0, MAX_OFFSET_BINS);
    double loss = 1.0;
    if (offset > 0.0)
        loss = std::sin(std::numbers::pi * offset) / (std::numbers::pi * offset) / (1.0 - offset * offset);
    const double centre = static_cast<double>(bin) + (right > left ? offset : -offset);
    return {centre * binWidthHz, level - amplitudeDb(loss)};
}

std::vector<FoundPeak> findPeaks(const Spectrum& s)
{
    const std::size_t bins = s.levelDbfs.size();
    std::vector<double> drawn(bins);
    std::transform(s.levelDbfs.begin(), s.levelDbfs.end(), drawn.begin(), drawnLevel);
    std::vector<FoundPeak> found;
    std::vector<double> around;
    for (std::size_t k = firstShownBin(s); k < bins; ++k) {
        const double level = drawn[k];
        const double right = k + 1 < bins ? drawn[k + 1] : LEVEL_FLOOR_DBFS;
        if (level <= LEVEL_FLOOR_DBFS || level <= drawn[k - 1] || level < right)
            continue;
        around.clear();
        const std::size_t from = k > SURROUNDING_BINS ? k - SURROUNDING_BINS : 1;
        for (std::size_t j = from; j < bins && j <= k + SURROUNDING_BINS; ++j)
            if (j + MAIN_LOBE_BINS < k || j > k + MAIN_LOBE_BINS)
                around.push_back(drawn[j]);
        const double background = around.empty() ? LEVEL_FLOOR_DBFS : medianOf(around);
        if (level - background < PEAK_MIN_PROMINENCE_DB)
            continue;
        found.push_back({k, toneAt(drawn[k - 1], level, right, k, s.binWidthHz)});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundPeak& a, const FoundPeak& b) { return a.peak.dbfs > b.peak.dbfs; });
    return found;
}

// The difference most bins show between the heard and the written spectrum,
// where both hold power: the path's gain, whatever else it added.
double typicalDifferenceDb(const SpectrumPair& spectra)
{
    const std::size_t bins = std::min(spectra.written.levelDbfs.size(), spectra.recorded.levelDbfs.size());
    std::vector<double> differences;
    for (std::size_t k = 1; k < bins; ++k) {
        const double w = spectra.written.levelDbfs[k];
        const double h = spectra.recorded.levelDbfs[k];
        if (std::isfinite(w) && std::isfinite(h))
            differences.push_back(h - w);
    }
    return differences.empty() ? 0.0 : medianOf(differences);
}

double loudestNear(const Spectrum& s, std::size_t bin)
{
    double loudest = MINUS_INFINITY;
    const std::size_t from = bin > MAIN_LOBE_BINS ? bin - MAIN_LOBE_BINS : 0;
    for (std::size_t j = from; j < s.levelDbfs.size() && j <= bin + MAIN_LOBE_BINS; ++j)
        loudest = std::max(loudest, s.levelDbfs[j]);
    return loudest;
}

std::vector<Peak> peaksOnly(const std::vector<FoundPeak>& found)
{
    std::vector<Peak> peaks;
    for (const FoundPeak& f : found)
        peaks.push_back(f.peak);
    return peaks;
}

// The peaks drawn on the chart (from LOWEST_SHOWN_HZ up, above its floor),
// strongest first, each at the frequency and level of the tone that its bin
// and the louder of the two beside it show under the spectra's Hann window.
std::vector<Peak> peaksOf(const Spectrum& spectrum)
{
    return peaksOnly(findPeaks(spectrum));
}

// The heard spectrum's peaks that the written signal lacks, strongest first.
std::vector<Peak> heardOnlyPeaks(const SpectrumPair& spectra)
{
    const std::vector<FoundPeak> written = findPeaks(spectra.written);
    const double gainDb = typicalDifferenceDb(spectra);
    std::vector<FoundPeak> heardOnly;
    for (const FoundPeak& h : findPeaks(spectra.recorded)) {
        const bool writtenHasIt = std::any_of(written.begin(), written.end(), [&](const FoundPeak& w) {
            return std::max(w.bin, h.bin) - std::min(w.bin, h.bin) <= MAIN_LOBE_BINS;
        });
        const double excess = spectra.recorded.levelDbfs[h.bin] - (loudestNear(spectra.written, h.bin) + gainDb);
        if (!writtenHasIt && excess >= HEARD_ONLY_MIN_EXCESS_DB)
            heardOnly.push_back(h);
    }
    return peaksOnly(heardOnly);
}

// "2 peaks, 60 Hz at -1.9 dBFS and 7,000 Hz at -14.0 dBFS", or with more
// than `named`, "18 peaks, the strongest ..." and only those.
std::string peakList(const std::vector<Peak>& peaks, std::size_t named)
{
    std::string s = peaks.size() == 1 ? "one peak" : std::to_string(peaks.size()) + " peaks";
    s += peaks.size() > named ? ", the strongest " : ", ";
    const std::size_t shown = std::min(named, peaks.size());
    for (std::size_t i = 0; i < shown; ++i) {
        s += i == 0 ? "" : i + 1 == shown ? " and " : ", ";
        s += hertzText(peaks[i].hz) + " at " + dbfsText(peaks[i].dbfs, LEVEL_DECIMALS);
    }
    return s;
}

std::string medianText(const Spectrum& s)
{
    std::vector<double> shown(s.levelDbfs.begin() + static_cast<std::ptrdiff_t>(firstShownBin(s)), s.levelDbfs.end());
    const double median = medianOf(shown);
    if (median < LEVEL_FLOOR_DBFS)
        return "most bins lie below the chart's floor of " + dbfsText(LEVEL_FLOOR_DBFS, AXIS_DECIMALS);
    return "median bin level " + dbfsText(median, LEVEL_DECIMALS);
}

bool holdsSound(const Spectrum& s)
{
    return std::any_of(s.levelDbfs.begin(), s.levelDbfs.end(), [](double l) { return std::isfinite(l); });
}

std::string spectrumText(std::string_view name, const Spectrum& s)
{
    const std::string text = std::string(name) + ": ";
    if (!holdsSound(s))
        return text + "no sound.";
    const std::vector<Peak> peaks = peaksOf(s);
    if (peaks.empty())
        return text + "no peak stands out; " + medianText(s) + ".";
    return text + peakList(peaks, PEAKS_NAMED) + "; " + medianText(s) + ".";
}

std::string heardOnlyText(const SpectrumPair& spectra)
{
    const std::vector<Peak> peaks = heardOnlyPeaks(spectra);
    return "Heard but not written: " + (peaks.empty() ? "no peak" : peakList(peaks, HEARD_ONLY_PEAKS_NAMED)) + ".";
}

} // namespace

std::string describeSpectra(const SpectrumPair& spectra, std::optional<double> residualLevelDbfs)
{
    const AxisRanges range = axisRanges(spectra, residualLevelDbfs);
    std::string text = "Frequency from " + hertzText(range.lowestHz) + " to " + hertzText(range.highestHz) +
                       " on a logarithmic scale, level from " + signedFigure(range.floorDbfs, AXIS_DECIMALS) +
                       " to " + signedFigure(range.topDbfs, AXIS_DECIMALS) + " dBFS. " +
                       spectrumText("Written", spectra.written) + " " + spectrumText("Heard", spectra.recorded);
    if (holdsSound(spectra.recorded))
        text.append(" ").append(heardOnlyText(spectra));
    if (residualLevelDbfs)
        text += " Residual, what the recording holds beyond the written signal: " + rmsDbfsText(*residualLevelDbfs, LEVEL_DECIMALS) +
                ", the dashed line.";
    return text;
}

} // namespace sonivex::pathcheck
