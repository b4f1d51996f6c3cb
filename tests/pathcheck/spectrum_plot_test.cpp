// Where the bins land on the chart: no DC or sub-audible bin on the log
// axis, nothing below the floor, the axes spanning both spectra.
#include "pathcheck/spectrum_plot.h"

#include "case_names.h"
#include "synthetic_spectra.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

namespace sonivex::pathcheck {

// Checks the chart's arithmetic without drawing anything: small spectra go through plotPoints,
// axisRanges and residualLine, and the results are compared with points and limits worked out by
// hand. The first two run as tables of named cases; the last is a single test that feeds the
// ranges from axisRanges into residualLine. The printers make gtest's failures readable. They are
// found by argument-dependent lookup, so the one for PlotPoint has to stay in pathcheck, outside
// the test namespace.
void PrintTo(const PlotPoint& p, std::ostream* os)
{
    *os << "(" << p.hz << " Hz, " << p.dbfs << " dBFS)";
}

namespace test {
namespace {

// A bin with zero power has no finite level, as the logarithm of zero is minus infinity.
constexpr double NO_POWER = -std::numeric_limits<double>::infinity();

// Entry k of `dbfs` is the bin at k * binWidthHz, so the first entry is DC.
Spectrum levels(double binWidthHz, std::vector<double> dbfs)
{
    Spectrum s;
    s.binWidthHz = binWidthHz;
    s.levelDbfs = std::move(dbfs);
    return s;
}

struct PointsCase {
    std::string name;
    Spectrum spectrum;
    std::vector<PlotPoint> points;
};

class Points : public ::testing::TestWithParam<PointsCase> {};

TEST_P(Points, AreTheShownBinsAtTheirDrawnLevels)
{
    EXPECT_EQ(plotPoints(GetParam().spectrum), GetParam().points);
}

void PrintTo(const PointsCase& c, std::ostream* os)
{
    *os << c.name;
}

// With 10 Hz bins, those at 0 and 10 Hz go and the one at exactly 20 Hz stays: the limit is
// inclusive. With 50 Hz bins, 20 / 50 rounded down would pick bin 0, which a log axis cannot
// place, so the first point has to be bin 1.
INSTANTIATE_TEST_SUITE_P(
    Chart, Points,
    ::testing::Values(
        PointsCase{"DC and bins below the audible band are left out",
                   levels(10.0, {0.0, -10.0, -20.0, -30.0, -40.0}),
                   {{20.0, -20.0}, {30.0, -30.0}, {40.0, -40.0}}},
        PointsCase{"a bin without power or below the floor lies on the floor",
                   levels(100.0, {-1.0, NO_POWER, -200.0, -139.5, LEVEL_FLOOR_DBFS}),
                   {{100.0, LEVEL_FLOOR_DBFS}, {200.0, LEVEL_FLOOR_DBFS}, {300.0, -139.5}, {400.0, LEVEL_FLOOR_DBFS}}},
        PointsCase{"bins wider than the lowest frequency shown still leave DC out", levels(50.0, {6.0, -3.0}),
                   {{50.0, -3.0}}},
        PointsCase{"no bins give no points", levels(10.0, {}), {}}),
    [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

struct RangesCase {
    std::string name;
    SpectrumPair spectra;
    std::optional<double> residualDbfs;
    double highestHz;
    double topDbfs;
};

class AxisRanges : public ::testing::TestWithParam<RangesCase> {};

TEST_P(AxisRanges, SpanBothSpectraFromTwentyHertzAndClearEveryLevelDrawn)
{
    // Qualified because the fixture of the same name hides the struct here.
    const pathcheck::AxisRanges r = axisRanges(GetParam().spectra, GetParam().residualDbfs);
    EXPECT_EQ(r.lowestHz, LOWEST_SHOWN_HZ);
    EXPECT_DOUBLE_EQ(r.highestHz, GetParam().highestHz);
    EXPECT_EQ(r.floorDbfs, LEVEL_FLOOR_DBFS);
    EXPECT_EQ(r.topDbfs, GetParam().topDbfs);
}

void PrintTo(const RangesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Above the floor but under full scale, so these bins leave the top alone and only a case's tone
// or residual can raise it.
constexpr double QUIET_DBFS = -30.0;

// A spectrum ends at (bins - 1) * width: 21 bins of 10 Hz reach 200 Hz. The tone at DC also puts
// 30 - 6.02 = 23.98 dBFS on bin 1, but that bin lies at 10 Hz, below the axis, so the top still
// stays. Wider bins would bring it into view and break the case.
INSTANTIATE_TEST_SUITE_P(
    Chart, AxisRanges,
    ::testing::Values(
        RangesCase{"up to the heard spectrum's higher Nyquist frequency",
                   {spectrumOf(10.0, 11, QUIET_DBFS, {}), spectrumOf(10.0, 21, QUIET_DBFS, {})}, std::nullopt,
                   200.0, LEVEL_TOP_DBFS},
        RangesCase{"up to the written spectrum's higher Nyquist frequency",
                   {spectrumOf(10.0, 21, QUIET_DBFS, {}), spectrumOf(10.0, 11, QUIET_DBFS, {})}, std::nullopt,
                   200.0, LEVEL_TOP_DBFS},
        RangesCase{"without spectra up to the program's Nyquist frequency", {}, std::nullopt, 22'050.0,
                   LEVEL_TOP_DBFS},
        RangesCase{"a full-scale bin keeps the top at full scale",
                   {spectrumOf(10.0, 11, QUIET_DBFS, {{5, 0.0}}), {}}, std::nullopt, 100.0, LEVEL_TOP_DBFS},
        RangesCase{"a heard bin over full scale raises the top a grid step",
                   {{}, spectrumOf(10.0, 11, QUIET_DBFS, {{5, 3.0}})}, std::nullopt, 100.0, LEVEL_GRID_STEP_DB},
        RangesCase{"a residual over full scale raises it as far as needed",
                   {spectrumOf(10.0, 11, QUIET_DBFS, {}), {}}, 25.0, 100.0, 2 * LEVEL_GRID_STEP_DB},
        RangesCase{"DC over full scale does not, as it is not drawn",
                   {spectrumOf(10.0, 11, QUIET_DBFS, {{0, 30.0}}), {}}, std::nullopt, 100.0, LEVEL_TOP_DBFS}),
    [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

TEST(ChartResidualLine, RunsAcrossTheFrequencyRangeAtItsLevelAndNeverBelowTheFloor)
{
    // 241 bins of 100 Hz end at 240 * 100 = 24,000 Hz, the right end of both expected lines.
    const pathcheck::AxisRanges r = axisRanges({spectrumOf(100.0, 241, QUIET_DBFS, {}), {}}, std::nullopt);
    const std::vector<PlotPoint> expected{{LOWEST_SHOWN_HZ, -62.5}, {24'000.0, -62.5}};
    EXPECT_EQ(residualLine(r, -62.5), expected);
    const std::vector<PlotPoint> onTheFloor{{LOWEST_SHOWN_HZ, LEVEL_FLOOR_DBFS}, {24'000.0, LEVEL_FLOOR_DBFS}};
    EXPECT_EQ(residualLine(r, -200.0), onTheFloor);
}

} // namespace
} // namespace test
} // namespace sonivex::pathcheck
