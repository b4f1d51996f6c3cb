// The path check's charts in the widget's own colours and font, light or
// dark, for everything but their series: background, plot area, title,
// legend and axes.
//
// Thread contract: UI thread only.
#pragma once

class QChart;
class QWidget;

namespace sonivex::pathcheck::window {

void applyPalette(QChart& chart, const QWidget& widget);

} // namespace sonivex::pathcheck::window
