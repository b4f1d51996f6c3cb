// Where the spectra's bins land on the chart: the points of each line, the
// level each bin is drawn at, and the axes' ranges. The frequency axis is
// logarithmic, so DC and anything below the audible band stay off it.
//
// Pure computation; no Qt.
#pragma once

#include "pathcheck/spectrum.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace sonivex::pathcheck {

// The frequency axis runs from the bottom of the audible band to the higher
// Nyquist frequency of the two spectra.
inline constexpr double LOWEST_SHOWN_HZ = 20.0;
// Below 16-bit rounding spread over a bin (about -132 dBFS for a
// full-scale signal), so a written signal's floor still shows; a bin
// without power (minus infinity) is drawn here.
inline constexpr double LEVEL_FLOOR_DBFS = -140.0;
// A full-scale sine reads 0 dBFS; louder bins raise the top in grid steps.
inline constexpr double LEVEL_TOP_DBFS = 0.0;
inline constexpr double LEVEL_GRID_STEP_DB = 20.0;

struct PlotPoint {
    double hz = 0.0;
    double dbfs = 0.0;

    bool operator==(const PlotPoint&) const = default;
};

struct AxisRanges {
    double lowestHz = LOWEST_SHOWN_HZ;
    double highestHz = 0.0;
    double floorDbfs = LEVEL_FLOOR_DBFS;
    double topDbfs = LEVEL_TOP_DBFS;

    bool operator==(const AxisRanges&) const = default;
};

// A level as drawn: nothing below the floor, minus infinity at it.
double drawnLevel(double dbfs);

// The first bin at or above LOWEST_SHOWN_HZ; never DC.
std::size_t firstShownBin(const Spectrum& spectrum);

// One point per bin from LOWEST_SHOWN_HZ up, at the bin's frequency and
// its drawn level.
std::vector<PlotPoint> plotPoints(const Spectrum& spectrum);

// The frequency range up to the higher Nyquist frequency of the two (the
// written frames' when neither holds a bin above LOWEST_SHOWN_HZ), and a
// level range whose top clears every level drawn, the residual's included.
AxisRanges axisRanges(const SpectrumPair& spectra, std::optional<double> residualLevelDbfs);

// The residual's level across the whole frequency range.
std::vector<PlotPoint> residualLine(const AxisRanges& ranges, double residualLevelDbfs);

} // namespace sonivex::pathcheck
