// A probe's correlation with a longer signal at every offset at once,
// through the FFT, and the signal's energy under the probe at each: the
// two sums that tell how much of a probe's power a signal explains, with
// the best gain, wherever the probe is laid on it.
//
// One thread at a time per object; different objects on different threads
// at once.
#pragma once

#include "dsp/fft.h"

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace sonivex::dsp {

// One transform's plans serve every probe laid on it in turn: making them
// costs more than a correlation.
class Correlation {
public:
    // For probes and signals of up to `longest` samples.
    explicit Correlation(std::size_t longest);

    // The longest signal taken: `longest` or more, as the FFT's size falls.
    std::size_t longest() const { return fft_.size(); }
    // The probe that with() lays on signals from now on. Throws
    // std::invalid_argument for an empty one or one longer than longest().
    void probe(std::span<const double> probe);
    // Entry o is the sum over m of probe[m] * signal[o + m], for every
    // offset at which the probe lies wholly inside the signal; valid until
    // the next call. Throws std::invalid_argument without a probe, or for a
    // signal shorter than the probe or longer than longest().
    std::span<const double> with(std::span<const double> signal);

private:
    RealFft fft_;
    std::size_t probeLength_ = 0;
    std::vector<std::complex<double>> probeConjugate_;
    std::vector<std::complex<double>> spectrum_;
    std::vector<double> time_;
};

// Running sums of a signal's squares: the energy of any stretch in one
// subtraction.
class RunningEnergy {
public:
    explicit RunningEnergy(std::span<const double> signal);

    // Of samples [from, from + count).
    double of(std::size_t from, std::size_t count) const { return sums_[from + count] - sums_[from]; }

private:
    std::vector<double> sums_;
};

} // namespace sonivex::dsp
