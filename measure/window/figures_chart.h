// One picture of a measurement through a loop (measurement_picture.h) as a
// chart: bars, curves and marked points over its axes, with the picture's
// title drawn above it. A screen reader reads the picture's own words as
// the chart's description.
#pragma once

#include "charts/chart.h"

// Declared, not included: moc cannot parse the C++20 headers the
// measurement brings in.
namespace sonivex::measure {
struct Picture;
}

namespace sonivex::measure::window {

class FiguresChart : public charts::Chart {
    Q_OBJECT

public:
    explicit FiguresChart(QWidget* parent = nullptr);

    // QWidget's show() stays callable beside the picture's.
    using charts::Chart::show;
    void show(const measure::Picture& picture);
    void clear();
};

} // namespace sonivex::measure::window
