// The chart as a user and a screen reader meet it: each spectrum on its own
// line over a log frequency axis from 20 Hz, the residual dashed across,
// the lines visibly drawn, the picture in words, and clear() leaving none.
#include "pathcheck/window/spectrum_chart.h"

#include "pathcheck/spectrum_plot.h"
#include "recordings.h"
#include "synthetic_spectra.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QChart>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace sonivex::pathcheck::window::test {
namespace {

using namespace sonivex::pathcheck::test;

constexpr double BIN_HZ = 100.0;
constexpr double FLOOR_DBFS = -120.0;
constexpr std::size_t BIN_1000_HZ = 10;
constexpr std::size_t SILENT_BIN = 50;

// Written to 22,000 Hz with a bin of no power; heard to 24,000 Hz with an
// image at 23,000 Hz.
SpectrumPair twoGrids()
{
    SpectrumPair p{spectrumOf(BIN_HZ, 221, FLOOR_DBFS, {{BIN_1000_HZ, -6.0}}),
                   spectrumOf(BIN_HZ, 241, FLOOR_DBFS, {{BIN_1000_HZ, -26.0}, {230, -70.0}})};
    p.written.levelDbfs[SILENT_BIN] = -std::numeric_limits<double>::infinity();
    return p;
}

QLineSeries* seriesNamed(SpectrumChart& chart, const QString& name)
{
    for (QAbstractSeries* s : chart.chart()->series())
        if (s->name() == name)
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

// The series of the chart that holds the line's legend and pen.
struct Lines {
    QLineSeries* written;
    QLineSeries* heard;
    QLineSeries* residual;
};

Lines linesOf(SpectrumChart& chart)
{
    return {seriesNamed(chart, "Written"), seriesNamed(chart, "Heard"), seriesNamed(chart, "Residual (RMS)")};
}

std::optional<double> levelAt(const QLineSeries& s, double hz)
{
    for (const QPointF& p : s.points())
        if (p.x() == hz)
            return p.y();
    return std::nullopt;
}

TEST(SpectrumChart, DrawsEachSpectrumOnItsOwnLineFromTwentyHertzWithBinsWithoutPowerOnTheFloor)
{
    SpectrumChart chart;
    chart.show(twoGrids(), std::nullopt);
    const Lines lines = linesOf(chart);
    ASSERT_TRUE(lines.written && lines.heard);

    // Every bin but DC, at its frequency, on its own spectrum's line.
    EXPECT_EQ(lines.written->count(), 220);
    EXPECT_EQ(lines.heard->count(), 240);
    EXPECT_EQ(lines.written->at(0), QPointF(BIN_HZ, FLOOR_DBFS));
    EXPECT_EQ(levelAt(*lines.written, 1'000.0), -6.0);
    EXPECT_EQ(levelAt(*lines.heard, 1'000.0), -26.0);
    EXPECT_EQ(levelAt(*lines.written, SILENT_BIN * BIN_HZ), LEVEL_FLOOR_DBFS);
    EXPECT_EQ(levelAt(*lines.heard, 23'000.0), -70.0);
    EXPECT_EQ(lines.heard->at(lines.heard->count() - 1).x(), 24'000.0);

    const auto* frequency = qobject_cast<QLogValueAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
    const auto* level = qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(frequency && level);
    EXPECT_EQ(frequency->min(), LOWEST_SHOWN_HZ);
    EXPECT_EQ(frequency->max(), 24'000.0);
    EXPECT_EQ(frequency->titleText(), "Hz");
    EXPECT_EQ(level->min(), LEVEL_FLOOR_DBFS);
    EXPECT_EQ(level->max(), LEVEL_TOP_DBFS);
    EXPECT_EQ(level->titleText(), "dBFS");
    for (QLineSeries* s : {lines.written, lines.heard}) {
        EXPECT_TRUE(s->attachedAxes().contains(frequency)) << s->name().toStdString();
        EXPECT_TRUE(s->attachedAxes().contains(level)) << s->name().toStdString();
    }
    EXPECT_TRUE(chart.chart()->legend()->isVisible());
}

TEST(SpectrumChart, DrawsTheResidualDashedAcrossAtItsLevelOnlyWhenItIsGiven)
{
    SpectrumChart chart;
    chart.show(twoGrids(), -62.5);
    const Lines lines = linesOf(chart);
    ASSERT_TRUE(lines.residual);
    EXPECT_TRUE(lines.residual->isVisible());
    EXPECT_EQ(lines.residual->points(), (QList<QPointF>{{LOWEST_SHOWN_HZ, -62.5}, {24'000.0, -62.5}}));
    EXPECT_EQ(lines.residual->pen().style(), Qt::DashLine);
    EXPECT_TRUE(chart.chart()->legend()->markers(lines.residual).value(0)->isVisible());

    chart.show(twoGrids(), std::nullopt);
    EXPECT_FALSE(lines.residual->isVisible());
    EXPECT_EQ(lines.residual->count(), 0);
    EXPECT_FALSE(chart.chart()->legend()->markers(lines.residual).value(0)->isVisible());
}

// Pixels within a small distance of a colour, where antialiasing left it.
int pixelsNear(const QImage& image, const QColor& colour)
{
    constexpr int CLOSE = 24;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                CLOSE)
                ++n;
        }
    return n;
}

// A 1,050 Hz sine written; heard resampled to 48 kHz, so the two lines part.
SpectrumPair resampledSine()
{
    constexpr std::size_t FRAMES = 3 * synth::SAMPLE_RATE_HZ / 2;
    constexpr std::uint32_t RATE_HZ = 48'000;
    const std::vector<Frame> w = writtenFrames(synth::Signal::Sine1050, FRAMES);
    return spectraOf(w, resampled(heard(w), RATE_HZ), RATE_HZ);
}

TEST(SpectrumChart, PaintsBothLinesInsideThePlotAndNoneOnceCleared)
{
    // Far more than a legend's marker holds (some 40 pixels at this size),
    // far fewer than a line across the plot (over 400 where the heard line
    // covers the written one along the floor).
    constexpr int LINE_PIXELS = 200;
    SpectrumChart chart;
    chart.resize(SpectrumChart::MINIMUM_WIDTH, SpectrumChart::MINIMUM_HEIGHT);
    const Lines lines = linesOf(chart);
    chart.show(resampledSine(), -40.0);
    const QImage drawn = chart.grab().toImage();
    EXPECT_GT(pixelsNear(drawn, lines.written->pen().color()), LINE_PIXELS);
    EXPECT_GT(pixelsNear(drawn, lines.heard->pen().color()), LINE_PIXELS);

    chart.clear();
    const QImage cleared = chart.grab().toImage();
    EXPECT_LT(pixelsNear(cleared, lines.written->pen().color()), LINE_PIXELS);
    EXPECT_LT(pixelsNear(cleared, lines.heard->pen().color()), LINE_PIXELS);
}

TEST(SpectrumChart, ClearEmptiesEveryLineAndTellsAScreenReaderThereAreNoSpectra)
{
    SpectrumChart chart;
    chart.show(resampledSine(), -40.0);
    chart.clear();
    const Lines lines = linesOf(chart);
    for (QLineSeries* s : {lines.written, lines.heard, lines.residual})
        EXPECT_EQ(s->count(), 0) << s->name().toStdString();
    EXPECT_FALSE(lines.residual->isVisible());
    EXPECT_EQ(chart.accessibleDescription(), "No spectra yet.");
    const auto* frequency = qobject_cast<QLogValueAxis*>(chart.chart()->axes(Qt::Horizontal).value(0));
    EXPECT_EQ(frequency->max(), synth::SAMPLE_RATE_HZ / 2.0);
}

TEST(SpectrumChart, AScreenReaderReachesItByTabAndReadsItsNameAndTheSpectraInWords)
{
    SpectrumChart chart;
    chart.show(resampledSine(), std::nullopt);
    EXPECT_TRUE(chart.focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Chart);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->text(QAccessible::Name), "Spectra of the written and the heard signal");
    const std::string description = a->text(QAccessible::Description).toStdString();
    for (const std::string says : {"Frequency from 20 Hz to 24,000 Hz", "Written: ", "Heard: ",
                                   "Heard but not written: ", "the strongest 4,950 Hz at "})
        EXPECT_NE(description.find(says), std::string::npos) << "missing: " << says << "\nin: " << description;
}

} // namespace
} // namespace sonivex::pathcheck::window::test
