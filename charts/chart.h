// What the program's charts share: a chart view with its legend on top
// (each shows it when its series are in place),
// drawn in the widget's own colours and font, light or dark, and kept so
// when they change; focusable, and read by a screen reader as one chart by
// its name and description.
//
// Thread contract: UI thread only.
#pragma once

#include <QChartView>

class QChart;
class QString;

namespace sonivex::charts {

class Chart : public QChartView {
public:
    // Small enough for a dialog; at 360 x 200 the level labels no longer fit.
    static constexpr int MINIMUM_WIDTH = 480;
    static constexpr int MINIMUM_HEIGHT = 260;

protected:
    Chart(const QString& accessibleName, QWidget* parent);

    void changeEvent(QEvent* event) override;
    // Background, plot area, title, legend and axes; a chart that styles
    // its series does so after them.
    virtual void applyColours();

    QChart* chart_;
};

} // namespace sonivex::charts
