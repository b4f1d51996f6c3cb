/*
 * Builds the frame of a chart view and colours it from the widget's palette and font. The
 * constructor sets what does not depend on them and leaves the colours to applyColours(), which
 * changeEvent() runs again when either changes. That call is virtual, so a subclass's own styling
 * is redone with it.
 */
#include "charts/chart.h"

#include "charts/chart_accessible.h"

#include <QAbstractAxis>
#include <QChart>
#include <QEvent>
#include <QLegend>

namespace sonivex::charts {

namespace {
constexpr int CHART_MARGIN_PX = 2;
}

Chart::Chart(const QString& accessibleName, QWidget* parent) : QChartView(parent), chart_(new QChart)
{
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart_->setMargins(QMargins(CHART_MARGIN_PX, CHART_MARGIN_PX, CHART_MARGIN_PX, CHART_MARGIN_PX));
    chart_->setBackgroundRoundness(0);
    // The view takes ownership of the chart here; until this call nothing owns it.
    setChart(chart_);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(MINIMUM_WIDTH, MINIMUM_HEIGHT);
    setFocusPolicy(Qt::StrongFocus);
    // Marked before it is named, so an interface made in answer to the name change already finds
    // the mark.
    readAsOneChart(*this);
    setAccessibleName(accessibleName);
}

void Chart::changeEvent(QEvent* event)
{
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyColours();
}

void Chart::applyColours()
{
    const QPalette p = palette();
    chart_->setBackgroundBrush(p.window());
    chart_->setBackgroundPen(Qt::NoPen);
    chart_->setPlotAreaBackgroundBrush(p.base());
    chart_->setPlotAreaBackgroundVisible(true);
    chart_->setTitleBrush(p.windowText());
    chart_->setTitleFont(font());
    chart_->legend()->setLabelColor(p.color(QPalette::WindowText));
    chart_->legend()->setFont(font());
    // Reaches the axes attached at this moment; one added later keeps its own look until the next
    // call.
    for (QAbstractAxis* a : chart_->axes()) {
        a->setLabelsColor(p.color(QPalette::WindowText));
        a->setLabelsFont(font());
        a->setTitleBrush(p.windowText());
        a->setTitleFont(font());
        a->setLinePenColor(p.color(QPalette::Mid));
        a->setGridLineColor(p.color(QPalette::Mid));
    }
}

} // namespace sonivex::charts
