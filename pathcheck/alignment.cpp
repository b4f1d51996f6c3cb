#include "pathcheck/alignment.h"

#include "dsp/correlation.h"

#include <algorithm>
#include <cmath>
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

Reference::Reference(PerChannel<std::vector<double>> values)
    : values_(std::move(values)), energy_{dsp::RunningEnergy(values_[0]), dsp::RunningEnergy(values_[1])}
{
}

double Reference::energy(std::size_t ch, std::size_t from, std::size_t count) const
{
    return energy_[ch].of(from, count);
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
    const std::size_t length = a[0].size();
    if (lo > hi || hi + length > w.size())
        throw std::invalid_argument("fitShares: the stretch does not fit the written frames at every offset");
    const double total = energyOf(a);
    std::vector<double> shares(hi - lo + 1, 0.0);
    if (total <= 0.0)
        return shares;
    const std::size_t slice = shares.size() - 1 + length;
    dsp::Correlation c(slice);
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        c.probe(std::vector<double>(a[ch].begin(), a[ch].end()));
        const std::span<const double> cross = c.with(w.values(ch).subspan(lo, slice));
        for (std::size_t o = 0; o < shares.size(); ++o) {
            const double e = w.energy(ch, lo + o, length);
            if (e > 0.0 && cross[o] > 0.0)
                shares[o] += cross[o] * cross[o] / e;
        }
    }
    for (double& share : shares)
        share /= total;
    return shares;
}

} // namespace sonivex::pathcheck::detail
