/*
 * Places written frames in a recording in two stages, coarse and then fine. coarseFit searches the
 * whole-frame offsets and returns the best one with a sign per channel; the two grid fits take a
 * base and signs of that form. They turn each block into one phase or delay at the block's centre
 * and pass the series to fitLine, whose slope becomes the clock ratio and whose intercept becomes
 * the offset. With fewer than two blocks they return the default fit, so a caller must check
 * fitted before using it.
 */
#include "measure/timing.h"

#include "dsp/correlation.h"
#include "dsp/fft.h"
#include "dsp/hann.h"
#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace sonivex::measure {

namespace {

using Complex = std::complex<double>;
constexpr double PPM = 1e6;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
// Noise segments for the delay: long enough for a precise slope, short
// enough for a dozen in 3 s.
constexpr std::size_t NOISE_SEGMENT_FRAMES = 8'192;
// The band whose cross-spectrum phase gives a segment's sub-frame delay.
constexpr double DELAY_BAND_LOW_HZ = 100.0;
constexpr double DELAY_BAND_HIGH_HZ = 15'000.0;

// Least squares of y = a + b t.
struct Line {
    double a = 0.0;
    double b = 0.0;
};
Line fitLine(const std::vector<double>& t, const std::vector<double>& y)
{
    const auto n = static_cast<double>(t.size());
    double st = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        st += t[i];
        sy += y[i];
    }
    const double mt = st / n;
    const double my = sy / n;
    double stt = 0.0;
    double sty = 0.0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        stt += (t[i] - mt) * (t[i] - mt);
        sty += (t[i] - mt) * (y[i] - my);
    }
    const double b = stt > 0.0 ? sty / stt : 0.0;
    return {my - b * mt, b};
}

} // namespace

double Timing::driftPpm(std::uint32_t rateHz) const
{
    // The nominal step is rateHz / SAMPLE_RATE_HZ, so the product is 1 without drift; a perFrame
    // larger by one part in 100,000 gives 10 ppm.
    return (perFrame * synth::SAMPLE_RATE_HZ / rateHz - 1.0) * PPM;
}

CoarseFit coarseFit(const Planar& probe, const Planar& written, bool tone)
{
    const std::size_t length = framesOf(probe);
    const std::size_t available = framesOf(written);
    if (length == 0 || available < length || probe.size() != written.size())
        throw std::invalid_argument("coarseFit: the written frames cannot hold the probe");
    // Relies on the check above, as the unsigned difference would wrap: 1,000 written frames and a
    // probe of 300 give offsets 0 to 700.
    const std::size_t offsets = available - length + 1;
    Planar cross;
    std::vector<dsp::RunningEnergy> energy;
    double probeEnergy = 0.0;
    dsp::Correlation c(available);
    for (std::size_t ch = 0; ch < probe.size(); ++ch) {
        c.probe(probe[ch]);
        const std::span<const double> at = c.with(written[ch]);
        cross.emplace_back(at.begin(), at.end());
        energy.emplace_back(written[ch]);
        for (const double v : probe[ch])
            probeEnergy += v * v;
    }
    CoarseFit best;
    // Set before the early return, so a silent probe still yields one usable sign per channel,
    // with offset and share 0.
    best.sign.assign(probe.size(), 1);
    if (probeEnergy <= 0.0)
        return best;
    for (std::size_t o = 0; o < offsets; ++o) {
        if (tone && cross[0][o] <= 0.0)
            continue;
        double explained = 0.0;
        for (std::size_t ch = 0; ch < probe.size(); ++ch) {
            // The best free gain is cross / e, and the energy it explains is cross squared over e:
            // a cross of 6 against 9 explains 4, a share of 0.8 if the probe holds 5. A silent
            // stretch of written frames explains nothing and must not be divided by.
            const double e = energy[ch].of(o, length);
            if (e > 0.0)
                explained += cross[ch][o] * cross[ch][o] / e;
        }
        const double share = explained / probeEnergy;
        // Strictly greater, so the earliest of equal offsets wins, as with a tone that repeats
        // exactly.
        if (share > best.share) {
            best.share = share;
            best.offset = o;
        }
    }
    for (std::size_t ch = 0; ch < probe.size(); ++ch)
        best.sign[ch] = cross[ch][best.offset] < 0.0 ? -1 : 1;
    return best;
}

GridFit toneGridFit(const Planar& grid, const Planar& written, std::size_t base, std::int32_t toneHz,
                    std::size_t blockFrames, const std::vector<int>& sign)
{
    // The inner minimum keeps the unsigned subtraction from wrapping when base lies past the
    // written frames; usable is then 0.
    const std::size_t usable = std::min(framesOf(grid), framesOf(written) - std::min(framesOf(written), base));
    const std::size_t blocks = usable / blockFrames;
    GridFit fit;
    if (blocks < 2)
        return fit;
    const double omega = TWO_PI * toneHz / synth::SAMPLE_RATE_HZ;
    std::vector<Complex> phasor(blockFrames);
    for (std::size_t j = 0; j < blockFrames; ++j)
        phasor[j] = std::polar(1.0, -omega * static_cast<double>(j));
    std::vector<double> t;
    std::vector<double> phase;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t from = b * blockFrames;
        Complex r = 0.0;
        for (std::size_t ch = 0; ch < grid.size(); ++ch) {
            Complex y = 0.0;
            Complex x = 0.0;
            for (std::size_t j = 0; j < blockFrames; ++j) {
                y += grid[ch][from + j] * phasor[j];
                x += written[ch][base + from + j] * phasor[j];
            }
            // The product with the conjugate leaves the phase of grid against written. The sign
            // turns an inverted channel round, so that channels add up instead of cancelling.
            r += static_cast<double>(sign[ch]) * y * std::conj(x);
        }
        double p = std::arg(r);
        // Moves the phase by whole turns to lie nearest the previous block's: after 3.0, a phase
        // of -3.1 becomes about 3.18. This holds only while the phase moves less than half a turn
        // between blocks.
        if (!phase.empty())
            p += TWO_PI * std::round((phase.back() - p) / TWO_PI);
        phase.push_back(p);
        t.push_back(static_cast<double>(from) + static_cast<double>(blockFrames - 1) / 2.0);
    }
    const Line line = fitLine(t, phase);
    // At entry j the grid leads by omega * (offset + (frameRatio - 1) * j), so both line terms are
    // divided by omega to turn radians into frames.
    fit.frameRatio = 1.0 + line.b / omega;
    // The intercept is known only to a whole turn, so the offset lies within half a period of the
    // tone, 21 frames either way at 1,050 Hz; base must be that close already.
    fit.offset = std::remainder(line.a, TWO_PI) / omega;
    fit.fitted = true;
    return fit;
}

GridFit noiseGridFit(const Planar& grid, const Planar& written, std::size_t base, const std::vector<int>& sign)
{
    const std::size_t n = NOISE_SEGMENT_FRAMES;
    const std::size_t usable = std::min(framesOf(grid), framesOf(written) - std::min(framesOf(written), base));
    const std::size_t segments = usable / n;
    GridFit fit;
    if (segments < 2)
        return fit;
    dsp::RealFft fft(n);
    const std::vector<double> window = dsp::hann(n);
    std::vector<double> g(n);
    std::vector<double> x(n);
    std::vector<Complex> gs(fft.bins());
    std::vector<Complex> xs(fft.bins());
    std::vector<Complex> cross(fft.bins());
    std::vector<double> lagTime(n);
    const auto lowBin = static_cast<std::size_t>(DELAY_BAND_LOW_HZ * n / synth::SAMPLE_RATE_HZ);
    const auto highBin = static_cast<std::size_t>(DELAY_BAND_HIGH_HZ * n / synth::SAMPLE_RATE_HZ);
    std::vector<double> t;
    std::vector<double> delay;
    for (std::size_t s = 0; s < segments; ++s) {
        const std::size_t from = s * n;
        std::fill(cross.begin(), cross.end(), Complex{});
        for (std::size_t ch = 0; ch < grid.size(); ++ch) {
            for (std::size_t j = 0; j < n; ++j) {
                g[j] = grid[ch][from + j] * window[j];
                x[j] = written[ch][base + from + j] * window[j];
            }
            fft.forward(g, gs);
            fft.forward(x, xs);
            for (std::size_t k = 0; k < cross.size(); ++k)
                cross[k] += static_cast<double>(sign[ch]) * gs[k] * std::conj(xs[k]);
        }
        // The correlation peaks at minus the delay (circularly).
        fft.inverse(cross, lagTime);
        const auto peak = static_cast<std::ptrdiff_t>(std::max_element(lagTime.begin(), lagTime.end()) - lagTime.begin());
        // The upper half of the circular lags stands for negative ones: a peak at 8,189 of 8,192
        // is lag -3, a delay of 3 frames.
        const std::ptrdiff_t m = peak > static_cast<std::ptrdiff_t>(n / 2) ? peak - static_cast<std::ptrdiff_t>(n) : peak;
        const double whole = static_cast<double>(-m);
        double num = 0.0;
        double den = 0.0;
        for (std::size_t k = lowBin; k <= highBin; ++k) {
            const double w = TWO_PI * static_cast<double>(k) / static_cast<double>(n);
            // Taking out the whole-frame delay first leaves a small phase that does not wrap
            // across the band. The loop then fits a line through zero to it, weighted by each
            // bin's magnitude, for the fraction of a frame.
            const Complex c = cross[k] * std::polar(1.0, -w * whole);
            const double weight = std::abs(c);
            num += weight * w * std::arg(c);
            den += weight * w * w;
        }
        delay.push_back(whole + (den > 0.0 ? num / den : 0.0));
        t.push_back(static_cast<double>(from) + static_cast<double>(n - 1) / 2.0);
    }
    const Line line = fitLine(t, delay);
    // The delays are already in frames, so the slope needs no division by omega as in toneGridFit.
    fit.frameRatio = 1.0 + line.b;
    fit.offset = line.a;
    fit.fitted = true;
    return fit;
}

} // namespace sonivex::measure
