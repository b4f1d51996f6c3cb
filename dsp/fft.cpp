/*
 * Wraps a pair of FFTW plans, one each way, around two buffers that both share. Each transform
 * copies its input into one buffer, executes its plan and copies the result out of the other, so
 * nothing carries over between calls but leftovers that the next one overwrites. One process-wide
 * mutex guards the making and destroying of plans; execution takes no lock.
 */
#include "dsp/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace sonivex::dsp {

namespace {

std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};

struct PlanDestroy {
    void operator()(fftw_plan p) const
    {
        const std::lock_guard lock(plannerMutex());
        fftw_destroy_plan(p);
    }
};

using Plan = std::unique_ptr<std::remove_pointer_t<fftw_plan>, PlanDestroy>;

template <typename T>
std::unique_ptr<T[], FftwFree> fftwArray(std::size_t n)
{
    std::unique_ptr<T[], FftwFree> p(static_cast<T*>(fftw_malloc(sizeof(T) * n)));
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

// FFTW's own aligned buffers: a plan made for them runs with its SIMD
// kernels, and the caller's spans need no alignment.
struct RealFft::Plans {
    // The buffers are declared before the plans, so the plans, which refer to them, are destroyed
    // first.
    std::unique_ptr<double[], FftwFree> real;
    std::unique_ptr<fftw_complex[], FftwFree> spectrum;
    Plan forward;
    Plan inverse;
};

RealFft::RealFft(std::size_t size) : size_(size), plans_(std::make_unique<Plans>())
{
    if (size == 0)
        throw std::invalid_argument("RealFft: size 0");
    plans_->real = fftwArray<double>(size);
    plans_->spectrum = fftwArray<fftw_complex>(bins());
    const int n = static_cast<int>(size);
    // FFTW_ESTIMATE plans without trial runs: quick to make, never touches
    // the buffers, and the same plan on every run.
    const std::lock_guard lock(plannerMutex());
    // Both pointers are still null, so reset() runs no deleter; PlanDestroy would wait for the
    // mutex already held here.
    plans_->forward.reset(fftw_plan_dft_r2c_1d(n, plans_->real.get(), plans_->spectrum.get(), FFTW_ESTIMATE));
    plans_->inverse.reset(fftw_plan_dft_c2r_1d(n, plans_->spectrum.get(), plans_->real.get(), FFTW_ESTIMATE));
    // On a throw the local lock is released before the members are destroyed, so PlanDestroy can
    // take the mutex for a plan that was made.
    if (!plans_->forward || !plans_->inverse)
        throw std::runtime_error("RealFft: FFTW made no plan");
}

// Defaulted here, where Plans is complete, as unique_ptr needs. A moved-from object keeps its size
// but has no plans, so no transform may be called on it.
RealFft::~RealFft() = default;
RealFft::RealFft(RealFft&&) noexcept = default;
RealFft& RealFft::operator=(RealFft&&) noexcept = default;

void RealFft::forward(std::span<const double> in, std::span<std::complex<double>> out)
{
    if (in.size() > size_ || out.size() < bins())
        throw std::invalid_argument("RealFft::forward: spans do not fit the size");
    double* real = plans_->real.get();
    std::copy(in.begin(), in.end(), real);
    // The buffer still holds the last transform's samples; without this a shorter input would be
    // transformed with their tail.
    std::fill(real + in.size(), real + size_, 0.0);
    fftw_execute(plans_->forward.get());
    const fftw_complex* s = plans_->spectrum.get();
    for (std::size_t k = 0; k < bins(); ++k)
        out[k] = {s[k][0], s[k][1]};
}

void RealFft::inverse(std::span<const std::complex<double>> in, std::span<double> out)
{
    if (in.size() < bins() || out.size() < size_)
        throw std::invalid_argument("RealFft::inverse: spans do not fit the size");
    fftw_complex* s = plans_->spectrum.get();
    for (std::size_t k = 0; k < bins(); ++k) {
        s[k][0] = in[k].real();
        s[k][1] = in[k].imag();
    }
    // The complex-to-real plan overwrites its input: the copy above is ours.
    fftw_execute(plans_->inverse.get());
    // FFTW leaves its transforms unscaled, so a round trip comes back multiplied by the size.
    const double scale = 1.0 / static_cast<double>(size_);
    const double* real = plans_->real.get();
    for (std::size_t n = 0; n < size_; ++n)
        out[n] = real[n] * scale;
}

std::size_t fastFftSize(std::size_t n)
{
    // Divides out 2, 3, 5 and 7 and accepts a size when 1 is left: 121 to 124 leave 121, 61, 41
    // and 31, and 125 leaves 1. Zero is treated as 1, and a power of two ends the search at the
    // latest.
    for (std::size_t m = std::max<std::size_t>(n, 1);; ++m) {
        std::size_t rest = m;
        for (const std::size_t p : {2u, 3u, 5u, 7u})
            while (rest % p == 0)
                rest /= p;
        if (rest == 1)
            return m;
    }
}

} // namespace sonivex::dsp
