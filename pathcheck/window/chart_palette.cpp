/*
 * Copies the widget's palette and font into the chart once per call, so a later change of theme or
 * font shows only when it is called again.
 */
#include "pathcheck/window/chart_palette.h"

#include <QAbstractAxis>
#include <QChart>
#include <QLegend>
#include <QWidget>

namespace sonivex::pathcheck::window {

void applyPalette(QChart& chart, const QWidget& widget)
{
    const QPalette p = widget.palette();
    const QFont font = widget.font();
    chart.setBackgroundBrush(p.window());
    chart.setBackgroundPen(Qt::NoPen);
    chart.setPlotAreaBackgroundBrush(p.base());
    chart.setPlotAreaBackgroundVisible(true);
    chart.setTitleBrush(p.windowText());
    chart.setTitleFont(font);
    chart.legend()->setLabelColor(p.color(QPalette::WindowText));
    chart.legend()->setFont(font);
    // Reaches the axes attached at this moment; one added later keeps its own colours until the
    // next call.
    for (QAbstractAxis* a : chart.axes()) {
        a->setLabelsColor(p.color(QPalette::WindowText));
        a->setLabelsFont(font);
        a->setTitleBrush(p.windowText());
        a->setTitleFont(font);
        a->setLinePenColor(p.color(QPalette::Mid));
        a->setGridLineColor(p.color(QPalette::Mid));
    }
}

} // namespace sonivex::pathcheck::window
