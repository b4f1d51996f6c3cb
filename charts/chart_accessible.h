// A screen reader meets each of the program's charts as one chart that
// its description puts in words, not as the scroll area Qt Charts draws in
// and its empty parts.
//
// Thread contract: UI thread only.
#pragma once

class QWidget;

namespace sonivex::charts {

// Makes `chart` read as one chart; the first call installs the factory
// that does it for every chart so marked.
void readAsOneChart(QWidget& chart);

} // namespace sonivex::charts
