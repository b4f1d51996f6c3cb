// One picture of a measurement through a loop (measurement_picture.h) as a
// chart: bars, curves and marked points over its axes, with the picture's
// title drawn above it. A screen reader reads the picture's own words as
// the chart's description.
#pragma once

#include <QChartView>

class QChart;

// Declared, not included: moc cannot parse the C++20 headers the
// measurement brings in.
namespace sonivex::measure {
struct Picture;
}

namespace sonivex::pathcheck::window {

class FiguresChart : public QChartView {
    Q_OBJECT

public:
    explicit FiguresChart(QWidget* parent = nullptr);

    // QWidget's show() stays callable beside the picture's.
    using QChartView::show;
    void show(const measure::Picture& picture);
    void clear();

    static constexpr int MINIMUM_WIDTH = 480;
    static constexpr int MINIMUM_HEIGHT = 260;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QChart* chart_;
};

} // namespace sonivex::pathcheck::window
