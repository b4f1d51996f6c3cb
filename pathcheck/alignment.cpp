#include "pathcheck/alignment.h"

#include "dsp/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <numbers>
#include <stdexcept>

namespace sonivex::pathcheck::detail {

namespace {

// Windowed-sinc taps on either side of a half-frame position: the Blackman
// window keeps the interpolation flat to within a fraction of a dB over
// most of the band, ample to tell a half-frame fit from a whole-frame one.
constexpr int HALF_FRAME_TAPS_EACH_SIDE = 16;
constexpr double BLACKMAN_A0 = 0.42;
constexpr double BLACKMAN_A1 = 0.5;
constexpr double BLACKMAN_A2 = 0.08;

using Spectrum = std::vector<std::complex<double>>;

std::size_t offsetsIn(std::size_t lo, std::size_t hi)
{
    return hi - lo + 1;
}

void requireFit(std::size_t length, std::size_t available, std::size_t lo, std::size_t hi)
{
    if (lo > hi || hi + length > available)
        throw std::invalid_argument("correlate: the stretch does not fit the written frames at every offset");
}

// Correlates, in the transform domain, a stretch with the written frames
// at every offset of [lo, hi]: the inverse of conj(A) * W, where W is the
// transform of the written frames from lo on.
class Correlator {
public:
    Correlator(std::size_t length, std::size_t lo, std::size_t hi)
        : lo_(lo), offsets_(offsetsIn(lo, hi)), sliceLength_(offsets_ - 1 + length),
          fft_(dsp::fastFftSize(sliceLength_)), time_(fft_.size())
    {
    }

    template <typename T>
    Spectrum transform(std::span<const T> values)
    {
        std::copy(values.begin(), values.end(), time_.begin());
        Spectrum out(fft_.bins());
        fft_.forward(std::span<const double>(time_).first(values.size()), out);
        return out;
    }

    Spectrum transformSlice(std::span<const double> written)
    {
        return transform(written.subspan(lo_, sliceLength_));
    }

    std::vector<double> correlation(const Spectrum& a, const Spectrum& b)
    {
        Spectrum product(fft_.bins());
        for (std::size_t k = 0; k < product.size(); ++k)
            product[k] = std::conj(a[k]) * b[k];
        fft_.inverse(product, time_);
        return {time_.begin(), time_.begin() + static_cast<std::ptrdiff_t>(offsets_)};
    }

private:
    std::size_t lo_;
    std::size_t offsets_;
    std::size_t sliceLength_;
    dsp::RealFft fft_;
    std::vector<double> time_;
};

double blackman(double t)
{
    const double x = std::numbers::pi * t / HALF_FRAME_TAPS_EACH_SIDE;
    return BLACKMAN_A0 + BLACKMAN_A1 * std::cos(x) + BLACKMAN_A2 * std::cos(2.0 * x);
}

// Taps for the value halfway between frames p and p + 1, from frames
// p - TAPS + 1 to p + TAPS.
std::array<double, 2 * HALF_FRAME_TAPS_EACH_SIDE> halfFrameTaps()
{
    std::array<double, 2 * HALF_FRAME_TAPS_EACH_SIDE> taps{};
    for (int j = -HALF_FRAME_TAPS_EACH_SIDE + 1; j <= HALF_FRAME_TAPS_EACH_SIDE; ++j) {
        const double t = j - 0.5;
        taps[static_cast<std::size_t>(j + HALF_FRAME_TAPS_EACH_SIDE - 1)] =
            std::sin(std::numbers::pi * t) / (std::numbers::pi * t) * blackman(t);
    }
    return taps;
}

double energyOf(const PlanarView& a)
{
    double e = 0.0;
    for (const auto& ch : a)
        for (const double v : ch)
            e += v * v;
    return e;
}

} // namespace

Reference::Reference(PerChannel<std::vector<double>> values) : values_(std::move(values))
{
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        squares_[ch].reserve(values_[ch].size() + 1);
        squares_[ch].push_back(0.0);
        for (const double v : values_[ch])
            squares_[ch].push_back(squares_[ch].back() + v * v);
    }
}

double Reference::energy(std::size_t ch, std::size_t from, std::size_t count) const
{
    return std::max(squares_[ch][from + count] - squares_[ch][from], 0.0);
}

Reference halfFrameLater(const Reference& written)
{
    static const auto taps = halfFrameTaps();
    const std::size_t frames = written.size();
    PerChannel<std::vector<double>> values;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const std::span<const double> x = written.values(ch);
        values[ch].resize(frames > 0 ? frames - 1 : 0);
        for (std::size_t p = 0; p + 1 < frames; ++p) {
            // Taps from frame p - TAPS + 1; those before the first frame or
            // past the last meet silence.
            const auto from = static_cast<std::ptrdiff_t>(p) - HALF_FRAME_TAPS_EACH_SIDE + 1;
            const std::size_t skip = from < 0 ? static_cast<std::size_t>(-from) : 0;
            const std::size_t first = static_cast<std::size_t>(from) + skip;
            const std::size_t count = std::min(taps.size() - skip, frames - first);
            values[ch][p] = std::inner_product(taps.begin() + static_cast<std::ptrdiff_t>(skip),
                                               taps.begin() + static_cast<std::ptrdiff_t>(skip + count),
                                               x.begin() + static_cast<std::ptrdiff_t>(first), 0.0);
        }
    }
    return Reference(std::move(values));
}

std::vector<double> fitShares(const PlanarView& a, const Reference& w, std::size_t lo, std::size_t hi)
{
    requireFit(a[0].size(), w.size(), lo, hi);
    const double total = energyOf(a);
    std::vector<double> shares(offsetsIn(lo, hi), 0.0);
    if (total <= 0.0)
        return shares;
    Correlator c(a[0].size(), lo, hi);
    PerChannel<std::vector<double>> cross;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const Spectrum sa = c.transform(a[ch]);
        const Spectrum sw = c.transformSlice(w.values(ch));
        cross[ch] = c.correlation(sa, sw);
    }
    for (std::size_t o = 0; o < shares.size(); ++o) {
        double explained = 0.0;
        for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
            const double e = w.energy(ch, lo + o, a[ch].size());
            if (e > 0.0 && cross[ch][o] > 0.0)
                explained += cross[ch][o] * cross[ch][o] / e;
        }
        shares[o] = explained / total;
    }
    return shares;
}

} // namespace sonivex::pathcheck::detail
