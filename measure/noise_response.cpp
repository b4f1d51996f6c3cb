/*
 * Estimates each channel's linear response by comparing recorded noise with the written frames in
 * overlapping windowed segments. Cross and power spectra are summed over all the segments first;
 * the band responses, coherence and residual are then derived from those sums and from the stored
 * spectra of the single segments. Two segment lengths are prepared, the longer serving narrow
 * bands. The residual uses the shorter length alone.
 */
#include "measure/noise_response.h"

#include "dsp/fft.h"
#include "dsp/hann.h"
#include "synth/synth.h"
#include "units/decibels.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace sonivex::measure {

namespace {

using Complex = std::complex<double>;
// Turns the argument of a complex response into degrees, from -180 to 180.
constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
// A band narrower than this many bins of the segments is read from
// segments four times longer: the window's smoothing over a bin or two
// would bend a steep response there.
constexpr double MIN_BINS_A_BAND = 16.0;
// Four times the length gives bins a quarter as wide, about 0.67 Hz instead of 2.69 Hz at 44,100
// frames a second.
constexpr std::size_t LONG_SEGMENT_FRAMES = 4 * NOISE_SEGMENT_FRAMES;

// The segments of one length, one channel: their spectra and the sums.
struct Segments {
    std::size_t frames = 0;
    double binHz = 0.0;
    std::vector<std::vector<Complex>> recorded;
    std::vector<std::vector<Complex>> written;
    std::vector<double> gxx;
    std::vector<double> gyy;
    std::vector<Complex> gxy;
    double windowSquares = 0.0;

    // A real signal's spectrum is kept from zero frequency to half the sample rate, both included:
    // 16,384 frames give 8,193 bins.
    std::size_t bins() const { return frames / 2 + 1; }
    // A bin's share of the mean square of a windowed segment.
    double power(Complex v, std::size_t k) const
    {
        // Doubling stands in for the mirrored negative frequencies that are not stored. The first
        // and last bins have no mirror and count once.
        return (k == 0 || k == bins() - 1 ? 1.0 : 2.0) * std::norm(v) / (static_cast<double>(frames) * windowSquares);
    }
};

Segments segmentsOf(std::span<const double> aligned, std::span<const double> written, std::size_t frames,
                    std::size_t segmentFrames, double delayFrames)
{
    Segments s;
    s.frames = segmentFrames;
    s.binHz = static_cast<double>(synth::SAMPLE_RATE_HZ) / static_cast<double>(segmentFrames);
    const std::size_t hop = segmentFrames / 2;
    // frames and binHz are set before this return because binsOf divides by binHz even when no
    // segment fits. An empty recorded list is how callers learn that none did.
    if (frames < segmentFrames)
        return s;
    // Only whole segments count: 44,100 frames with segments of 16,384 and a hop of 8,192 give 4,
    // and the frames left at the end are not used.
    const std::size_t count = (frames - segmentFrames) / hop + 1;
    const std::size_t bins = s.bins();
    dsp::RealFft fft(segmentFrames);
    const std::vector<double> window = dsp::hann(segmentFrames);
    for (const double w : window)
        s.windowSquares += w * w;
    // A phase turning in proportion to frequency delays a segment by delayFrames, fractions of a
    // frame included, and leaves its magnitudes alone.
    std::vector<Complex> shift(bins);
    for (std::size_t k = 0; k < bins; ++k)
        shift[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) * delayFrames /
                                       static_cast<double>(segmentFrames));
    s.gxx.assign(bins, 0.0);
    s.gyy.assign(bins, 0.0);
    s.gxy.assign(bins, Complex{});
    std::vector<double> g(segmentFrames);
    std::vector<double> x(segmentFrames);
    for (std::size_t n = 0; n < count; ++n) {
        for (std::size_t j = 0; j < segmentFrames; ++j) {
            g[j] = aligned[n * hop + j] * window[j];
            x[j] = written[n * hop + j] * window[j];
        }
        std::vector<Complex> ys(bins);
        std::vector<Complex> xs(bins);
        fft.forward(g, ys);
        fft.forward(x, xs);
        for (std::size_t k = 0; k < bins; ++k) {
            // The shift has to precede the cross spectrum, or the delay would remain in the
            // response's phase. Conjugating the written side makes gxy / gxx the response from
            // written to recorded.
            ys[k] *= shift[k];
            s.gxx[k] += std::norm(xs[k]);
            s.gyy[k] += std::norm(ys[k]);
            s.gxy[k] += std::conj(xs[k]) * ys[k];
        }
        s.recorded.push_back(std::move(ys));
        s.written.push_back(std::move(xs));
    }
    return s;
}

struct BinRange {
    std::size_t from = 0;
    std::size_t to = 0; // one past
};
// Rounding both edges up makes the range half open, so bands sharing an edge never share a bin.
// With 2.69 Hz bins, 100 to 110 Hz gives bins 38, 39 and 40. The final max turns a band beyond the
// spectrum into an empty range.
BinRange binsOf(const Band& b, const Segments& s)
{
    const auto from = static_cast<std::size_t>(std::ceil(b.lowHz / s.binHz));
    const auto to = std::min(s.bins(), static_cast<std::size_t>(std::ceil(b.highHz / s.binHz)));
    return {from, std::max(from, to)};
}

// The mean of H1 over the band's bins, so that the noise's own uneven
// power from bin to bin weighs nothing where the response changes across
// the band; its spread segment by segment; the bins' mean coherence.
BandResponse bandOf(const Segments& s, BinRange r)
{
    // The range must not be empty, as the sums are divided by its size. Responses are averaged as
    // complex numbers, so bins that differ in phase partly cancel: 1 and i average to a magnitude
    // of 0.71.
    Complex mean = 0.0;
    double coherence = 0.0;
    for (std::size_t k = r.from; k < r.to; ++k) {
        mean += s.gxx[k] > 0.0 ? s.gxy[k] / s.gxx[k] : Complex{};
        coherence += s.gyy[k] > 0.0 && s.gxx[k] > 0.0 ? std::norm(s.gxy[k]) / (s.gxx[k] * s.gyy[k]) : 0.0;
    }
    const auto bins = static_cast<double>(r.to - r.from);
    std::vector<double> each;
    for (std::size_t n = 0; n < s.recorded.size(); ++n) {
        Complex segmentMean = 0.0;
        for (std::size_t k = r.from; k < r.to; ++k)
            segmentMean += std::norm(s.written[n][k]) > 0.0 ? s.recorded[n][k] / s.written[n][k] : Complex{};
        each.push_back(units::amplitudeDb(std::abs(segmentMean) / bins));
    }
    return {{units::amplitudeDb(std::abs(mean) / bins), spreadOf(each)}, std::arg(mean) * DEGREES_PER_RADIAN,
            coherence / bins};
}

} // namespace

NoiseFigures noiseFigures(const Planar& aligned, const Planar& written, std::size_t base, std::size_t frames,
                          double delayFrames)
{
    NoiseFigures out;
    const auto& bands = thirdOctaves();
    for (std::size_t ch = 0; ch < aligned.size(); ++ch) {
        const auto w = std::span<const double>(written[ch]).subspan(base);
        const Segments s = segmentsOf(aligned[ch], w, frames, NOISE_SEGMENT_FRAMES, delayFrames);
        if (s.recorded.empty())
            return out;
        const Segments longer = segmentsOf(aligned[ch], w, frames, LONG_SEGMENT_FRAMES, delayFrames);
        out.segments = s.recorded.size();
        ChannelNoise c;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const BinRange r = binsOf(bands[b], s);
            // A band about 29 Hz wide near 125 Hz covers some 11 short bins, under the 16
            // required, but about 43 long ones. If the recording is too short for a long segment,
            // the short ones serve. A band with no bin at all keeps its default figures.
            const bool narrow = static_cast<double>(r.to - r.from) < MIN_BINS_A_BAND && !longer.recorded.empty();
            const BinRange rl = binsOf(bands[b], longer);
            if (narrow ? rl.from < rl.to : r.from < r.to)
                c.bands[b] = narrow ? bandOf(longer, rl) : bandOf(s, r);
        }
        c.residualPower.assign(s.bins(), 0.0);
        std::vector<double> each;
        double residualAll = 0.0;
        double recordedAll = 0.0;
        for (std::size_t n = 0; n < s.recorded.size(); ++n) {
            double residual = 0.0;
            double recorded = 0.0;
            for (std::size_t k = 0; k < s.bins(); ++k) {
                // The response comes from the sums over all segments. Dividing each segment by its
                // own written spectrum instead would fit it exactly and leave no residual.
                const Complex h = s.gxx[k] > 0.0 ? s.gxy[k] / s.gxx[k] : Complex{};
                const double p = s.power(s.recorded[n][k] - h * s.written[n][k], k);
                c.residualPower[k] += p / static_cast<double>(s.recorded.size());
                residual += p;
                recorded += s.power(s.recorded[n][k], k);
            }
            each.push_back(units::powerDb(residual / recorded));
            residualAll += residual;
            recordedAll += recorded;
        }
        // The overall figure is a ratio of summed powers, not a mean of the segments' dB values;
        // those supply only the spread.
        c.residualDb = {units::powerDb(residualAll / recordedAll), spreadOf(each)};
        out.channels.push_back(std::move(c));
    }
    return out;
}

} // namespace sonivex::measure
