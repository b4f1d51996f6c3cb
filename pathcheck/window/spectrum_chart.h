// The path check's spectra as a picture: what the program wrote and what
// the sink's monitor heard, in dBFS over a logarithmic frequency axis, with
// the residual's level as a dashed line, so a resampler's images, a
// distortion's products or another program's sound show at a glance. A
// screen reader reads the same in words (spectrum_description.h).
#pragma once

#include "charts/chart.h"

#include <optional>

class QLineSeries;
class QLogValueAxis;
class QValueAxis;

// Declared, not included: moc cannot parse the C++20 headers spectrum.h
// brings in.
namespace sonivex::pathcheck {
struct SpectrumPair;
struct AxisRanges;
}

namespace sonivex::pathcheck::window {

class SpectrumChart : public charts::Chart {
    Q_OBJECT

public:
    explicit SpectrumChart(QWidget* parent = nullptr);

    // QWidget's show() stays callable beside the spectra's.
    using charts::Chart::show;
    void show(const SpectrumPair& spectra, std::optional<double> residualLevelDbfs);
    void clear();


private:
    void applyColours() override;
    void setRanges(const AxisRanges& r);

    QLineSeries* written_;
    QLineSeries* heard_;
    QLineSeries* residual_;
    QLogValueAxis* frequency_;
    QValueAxis* level_;
};

} // namespace sonivex::pathcheck::window
