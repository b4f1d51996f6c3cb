#include "pathcheck/window/spectrum_chart.h"

#include "pathcheck/spectrum.h"
#include "pathcheck/spectrum_description.h"
#include "pathcheck/spectrum_plot.h"

#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>

namespace sonivex::pathcheck::window {

namespace {

const QString ACCESSIBLE_NAME = QStringLiteral("Spectra of the written and the heard signal");
const QString EMPTY_DESCRIPTION = QStringLiteral("No spectra yet.");
constexpr double FREQUENCY_DECADE = 10.0;
// Every whole number of hertz, not 2e+04.
const QString FREQUENCY_LABELS = QStringLiteral("%.0f");
const QString LEVEL_LABELS = QStringLiteral("%.0f");
// Lines at 2, 3 ... 9 times each decade, as on paper for audio curves.
constexpr int MINOR_TICKS_PER_DECADE = 8;
// Fainter than the decades' lines, and solid: dashes crowd the plot.
constexpr int MINOR_GRID_ALPHA = 80;
constexpr qreal MINOR_GRID_PEN_WIDTH = 1.0;
// Blue and orange stay apart for every common colour-vision deficiency.
const QColor WRITTEN_COLOUR(0x1f, 0x77, 0xb4);
const QColor HEARD_COLOUR(0xe6, 0x6a, 0x00);
// The written line lies wider beneath the heard one, so where the two are
// alike the written shows as a border around the heard.
constexpr qreal WRITTEN_PEN_WIDTH = 3.0;
constexpr qreal HEARD_PEN_WIDTH = 1.0;
constexpr qreal RESIDUAL_PEN_WIDTH = 1.5;
// The chart sits in a dialog's layout, which keeps its own spacing.

QList<QPointF> pointsOf(const std::vector<PlotPoint>& points)
{
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (const PlotPoint& p : points)
        out.append(QPointF(p.hz, p.dbfs));
    return out;
}

} // namespace

SpectrumChart::SpectrumChart(QWidget* parent)
    : charts::Chart(ACCESSIBLE_NAME, parent), written_(new QLineSeries), heard_(new QLineSeries),
      residual_(new QLineSeries), frequency_(new QLogValueAxis), level_(new QValueAxis)
{
    written_->setName(QStringLiteral("Written"));
    heard_->setName(QStringLiteral("Heard"));
    residual_->setName(QStringLiteral("Residual (RMS)"));

    frequency_->setBase(FREQUENCY_DECADE);
    frequency_->setLabelFormat(FREQUENCY_LABELS);
    frequency_->setMinorTickCount(MINOR_TICKS_PER_DECADE);
    frequency_->setTitleText(QStringLiteral("Hz"));
    level_->setLabelFormat(LEVEL_LABELS);
    level_->setTickType(QValueAxis::TicksDynamic);
    level_->setTickAnchor(LEVEL_TOP_DBFS);
    level_->setTickInterval(LEVEL_GRID_STEP_DB);
    level_->setTitleText(QStringLiteral("dBFS"));

    chart_->addAxis(frequency_, Qt::AlignBottom);
    chart_->addAxis(level_, Qt::AlignLeft);
    for (QLineSeries* s : {written_, heard_, residual_}) {
        chart_->addSeries(s);
        s->attachAxis(frequency_);
        s->attachAxis(level_);
    }
    // Shown anew once the series are in: otherwise the residual's marker
    // stayed hidden when its series was shown (seen with the chart set on
    // the view before the series were added).
    chart_->legend()->setVisible(false);
    chart_->legend()->setVisible(true);
    applyColours();
    clear();
}

void SpectrumChart::show(const SpectrumPair& spectra, std::optional<double> residualLevelDbfs)
{
    const AxisRanges r = axisRanges(spectra, residualLevelDbfs);
    setRanges(r);
    // replace() swaps the whole line in one update, where appending point by point would signal a
    // change for each.
    written_->replace(pointsOf(plotPoints(spectra.written)));
    heard_->replace(pointsOf(plotPoints(spectra.recorded)));
    residual_->replace(residualLevelDbfs ? pointsOf(residualLine(r, *residualLevelDbfs)) : QList<QPointF>());
    residual_->setVisible(residualLevelDbfs.has_value());
    // describeSpectra() calls axisRanges() with the same two arguments, so the range it speaks is
    // the range set above.
    setAccessibleDescription(QString::fromStdString(describeSpectra(spectra, residualLevelDbfs)));
}

void SpectrumChart::clear()
{
    setRanges(axisRanges({}, std::nullopt));
    for (QLineSeries* s : {written_, heard_, residual_})
        s->clear();
    residual_->setVisible(false);
    setAccessibleDescription(EMPTY_DESCRIPTION);
}

// The widget's own colours and font, light or dark, for all but the lines.
void SpectrumChart::applyColours()
{
    charts::Chart::applyColours();
    const QPalette p = palette();
    QColor minorGrid = p.color(QPalette::Mid);
    minorGrid.setAlpha(MINOR_GRID_ALPHA);
    for (QAbstractAxis* a : {static_cast<QAbstractAxis*>(frequency_), static_cast<QAbstractAxis*>(level_)})
        a->setMinorGridLinePen(QPen(minorGrid, MINOR_GRID_PEN_WIDTH));
    written_->setPen(QPen(WRITTEN_COLOUR, WRITTEN_PEN_WIDTH));
    heard_->setPen(QPen(HEARD_COLOUR, HEARD_PEN_WIDTH));
    residual_->setPen(QPen(p.color(QPalette::WindowText), RESIDUAL_PEN_WIDTH, Qt::DashLine));
}

// A logarithmic axis cannot show zero or less, so lowestHz must be above 0.
void SpectrumChart::setRanges(const AxisRanges& r)
{
    frequency_->setRange(r.lowestHz, r.highestHz);
    level_->setRange(r.floorDbfs, r.topDbfs);
}

} // namespace sonivex::pathcheck::window
