#include "dsp/correlation.h"

#include <algorithm>
#include <stdexcept>

namespace sonivex::dsp {

Correlation::Correlation(std::span<const double> probe, std::size_t longest)
    : fft_(fastFftSize(std::max(longest, probe.size()))), probeLength_(probe.size()), probeConjugate_(fft_.bins()),
      spectrum_(fft_.bins()), time_(fft_.size())
{
    if (probe.empty())
        throw std::invalid_argument("Correlation: an empty probe");
    fft_.forward(probe, probeConjugate_);
    for (auto& bin : probeConjugate_)
        bin = std::conj(bin);
}

std::span<const double> Correlation::with(std::span<const double> signal)
{
    if (signal.size() < probeLength_ || signal.size() > fft_.size())
        throw std::invalid_argument("Correlation: the signal does not hold the probe or is longer than planned");
    fft_.forward(signal, spectrum_);
    for (std::size_t k = 0; k < spectrum_.size(); ++k)
        spectrum_[k] *= probeConjugate_[k];
    // Circular, but the signal's zero padding keeps every offset at which
    // the probe lies inside it from wrapping.
    fft_.inverse(spectrum_, time_);
    return std::span<const double>(time_).first(signal.size() - probeLength_ + 1);
}

RunningEnergy::RunningEnergy(std::span<const double> signal)
{
    sums_.reserve(signal.size() + 1);
    sums_.push_back(0.0);
    for (const double v : signal)
        sums_.push_back(sums_.back() + v * v);
}

double RunningEnergy::of(std::size_t from, std::size_t count) const
{
    return sums_[from + count] - sums_[from];
}

} // namespace sonivex::dsp
