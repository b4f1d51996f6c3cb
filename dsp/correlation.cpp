/*
 * Correlates by multiplying spectra: probe() keeps the conjugate of the probe's spectrum, and
 * with() multiplies each signal's spectrum by it and transforms back. A probe must be set first,
 * and then serves any number of signals.
 */
#include "dsp/correlation.h"

#include <stdexcept>

namespace sonivex::dsp {

Correlation::Correlation(std::size_t longest)
    : fft_(fastFftSize(longest)), probeConjugate_(fft_.bins()), spectrum_(fft_.bins()), time_(fft_.size())
{
}

void Correlation::probe(std::span<const double> probe)
{
    if (probe.empty() || probe.size() > fft_.size())
        throw std::invalid_argument("Correlation: an empty probe, or one longer than planned");
    fft_.forward(probe, probeConjugate_);
    for (auto& bin : probeConjugate_)
        bin = std::conj(bin);
    probeLength_ = probe.size();
}

std::span<const double> Correlation::with(std::span<const double> signal)
{
    if (probeLength_ == 0 || signal.size() < probeLength_ || signal.size() > fft_.size())
        throw std::invalid_argument("Correlation: the signal does not hold the probe or is longer than planned");
    fft_.forward(signal, spectrum_);
    for (std::size_t k = 0; k < spectrum_.size(); ++k)
        spectrum_[k] *= probeConjugate_[k];
    // Circular, but the signal's zero padding keeps every offset at which
    // the probe lies inside it from wrapping.
    fft_.inverse(spectrum_, time_);
    // A probe of 3 samples in a signal of 5 fits at offsets 0 to 2, so 5 - 3 + 1 = 3 entries are
    // kept.
    return std::span<const double>(time_).first(signal.size() - probeLength_ + 1);
}

// The leading zero lets a stretch start at sample 0: {1, 2, 3} gives {0, 1, 5, 14}, and of(1, 2)
// is 14 - 1 = 13.
RunningEnergy::RunningEnergy(std::span<const double> signal)
{
    sums_.reserve(signal.size() + 1);
    sums_.push_back(0.0);
    for (const double v : signal)
        sums_.push_back(sums_.back() + v * v);
}

} // namespace sonivex::dsp
