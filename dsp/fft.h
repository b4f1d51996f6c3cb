// Real discrete Fourier transforms of one size, through FFTW in double
// precision, behind a small face of our own so that nothing else sees
// FFTW.
//
// Threads: making and destroying a RealFft is serialised inside, since
// FFTW's planner is not thread-safe; a RealFft runs on one thread at a time,
// and different ones may run on different threads at once (FFTW's execution
// of distinct plans on distinct buffers is thread-safe).
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace sonivex::dsp {

class RealFft {
public:
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(RealFft&&) noexcept;
    RealFft& operator=(RealFft&&) noexcept;
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return size_; }
    // Bins 0 to size/2 inclusive: the spectrum of a real signal.
    std::size_t bins() const { return size_ / 2 + 1; }

    // `in` holds at most size() values, the rest are taken as zero; `out`
    // receives bins() values. Unscaled: bin k is the sum of in[n] e^(-2 pi i k n / size).
    void forward(std::span<const double> in, std::span<std::complex<double>> out);
    // `in` holds bins() values; `out` receives size() values, scaled by
    // 1/size so that inverse(forward(x)) gives x back.
    void inverse(std::span<const std::complex<double>> in, std::span<double> out);

private:
    struct Plans;
    std::size_t size_;
    std::unique_ptr<Plans> plans_;
};

// The smallest size at least `n` with no prime factor above 7, which FFTW
// transforms fastest.
std::size_t fastFftSize(std::size_t n);

} // namespace sonivex::dsp
