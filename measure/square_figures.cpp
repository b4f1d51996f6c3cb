#include "measure/square_figures.h"

#include "dsp/fft.h"
#include "measure/arithmetic_floor.h"
#include "measure/signal_model.h"
#include "units/decibels.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace sonivex::measure {

namespace {

constexpr std::size_t FINER = 64;
constexpr double FIT_FROM = 0.2; // of a half period
constexpr double FIT_TO = 0.8;
constexpr double LOW_SHARE = 0.1;
constexpr double HIGH_SHARE = 0.9;
// How far after the edge the overshoot's peak is looked for, as a share of
// the upper half.
constexpr double OVERSHOOT_REACH = 0.25;
constexpr double MICROSECONDS_PER_FRAME = 1e6 / synth::SAMPLE_RATE_HZ;
constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;

// The period drawn FINER times finer from a block spectrum's bins at the
// period's harmonics.
std::vector<double> periodOf(const Spectrum& s, std::size_t periodFrames)
{
    const std::size_t harmonicBins = BLOCK_FRAMES / periodFrames; // bins between harmonics
    const std::size_t points = periodFrames * FINER;
    dsp::RealFft fft(points);
    Spectrum fine(fft.bins());
    const double scale = static_cast<double>(points) / BLOCK_FRAMES;
    const std::size_t top = periodFrames / 2;
    for (std::size_t h = 0; h <= top; ++h)
        fine[h] = s[h * harmonicBins] * scale * (h == top && periodFrames % 2 == 0 ? 0.5 : 1.0);
    std::vector<double> out(points);
    fft.inverse(fine, out);
    return out;
}

// ln|v| = a + b * (sample - first) over the middle of a half.
struct Decay {
    double a = 0.0;
    double b = 0.0;
    bool fitted = false;
};
Decay fitHalf(const std::vector<double>& fine, std::size_t first, std::size_t length, std::size_t period)
{
    const auto from = static_cast<std::size_t>(std::lround(FIT_FROM * static_cast<double>(length)));
    const auto to = static_cast<std::size_t>(std::lround(FIT_TO * static_cast<double>(length)));
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    const double sign = fine[((first + from) % period) * FINER] < 0.0 ? -1.0 : 1.0;
    for (std::size_t j = from; j < to; ++j) {
        const double v = sign * fine[((first + j) % period) * FINER];
        if (v <= 0.0)
            return {};
        const auto t = static_cast<double>(j);
        const double y = std::log(v);
        st += t;
        sy += y;
        stt += t * t;
        sty += t * y;
    }
    const auto n = static_cast<double>(to - from);
    const double b = (n * sty - st * sy) / (n * stt - st * st);
    return {(sy - b * st) / n, b, true};
}

// The first sample of the upper half: the first at or above the period's
// mean after the sample `near` is, within a quarter period of it.
std::size_t risingEdgeOf(const std::vector<double>& fine, std::size_t period, std::size_t near)
{
    double mean = 0.0;
    for (const double v : fine)
        mean += v / static_cast<double>(fine.size());
    const std::size_t quarter = period / 4;
    for (std::size_t d = 0; d <= quarter; ++d)
        for (const std::size_t j : {(near + period - d) % period, (near + d) % period})
            if (fine[((j + period - 1) % period) * FINER] < mean && fine[j * FINER] >= mean)
                return j;
    return near;
}

// `near`: where the written period's upper half starts.
EdgeShape shapeOf(const std::vector<double>& fine, std::size_t period, std::size_t near, std::size_t upper)
{
    EdgeShape s;
    const std::size_t edge = risingEdgeOf(fine, period, near);
    const std::size_t lower = period - upper;
    const Decay up = fitHalf(fine, edge, upper, period);
    const Decay down = fitHalf(fine, edge + upper, lower, period);
    if (!up.fitted || !down.fitted)
        return s;
    s.tiltPositive = 1.0 - std::exp(up.b * static_cast<double>(upper));
    s.tiltNegative = 1.0 - std::exp(down.b * static_cast<double>(lower));
    const double high = std::exp(up.a);
    const double low = -std::exp(down.a + down.b * static_cast<double>(lower));
    const double step = high - low;
    const std::size_t points = period * FINER;
    const auto at = [&](std::ptrdiff_t i) {
        return fine[static_cast<std::size_t>((i % static_cast<std::ptrdiff_t>(points) + static_cast<std::ptrdiff_t>(points)) %
                                             static_cast<std::ptrdiff_t>(points))];
    };
    const auto edgeAt = static_cast<std::ptrdiff_t>(edge * FINER);
    const auto reach = static_cast<std::ptrdiff_t>(FIT_FROM * static_cast<double>(lower) * FINER);
    const double l10 = low + LOW_SHARE * step;
    const double l90 = low + HIGH_SHARE * step;
    // The last rise through 10 % before the first through 90 %, each
    // placed between the two points of the drawing either side of it.
    double t10 = NOT_MEASURED;
    double t90 = NOT_MEASURED;
    for (std::ptrdiff_t i = edgeAt - reach; i < edgeAt + reach; ++i) {
        const double a = at(i);
        const double b = at(i + 1);
        if (a < l10 && b >= l10)
            t10 = static_cast<double>(i) + (l10 - a) / (b - a);
        if (a < l90 && b >= l90) {
            t90 = static_cast<double>(i) + (l90 - a) / (b - a);
            break;
        }
    }
    s.riseTimeUs = (t90 - t10) / FINER * MICROSECONDS_PER_FRAME;
    double peak = high;
    const auto overshootTo = edgeAt + static_cast<std::ptrdiff_t>(OVERSHOOT_REACH * static_cast<double>(upper) * FINER);
    for (std::ptrdiff_t i = edgeAt - static_cast<std::ptrdiff_t>(FINER); i < overshootTo; ++i)
        peak = std::max(peak, at(i));
    s.overshoot = (peak - high) / step;
    return s;
}

} // namespace

SquareFigures squareFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t fundamentalHz, double delayFrames)
{
    SquareFigures q;
    q.fundamentalHz = fundamentalHz;
    const std::size_t k1 = binOf(fundamentalHz);
    const std::size_t period = BLOCK_FRAMES / k1;
    for (const ChannelBlocks& c : blocks) {
        ChannelSquare s;
        for (std::size_t h = 0; h < SQUARE_ODD_HARMONICS; ++h) {
            const std::size_t k = k1 * (2 * h + 1);
            s.responseDb[h] = figureOf(c, [&](const SpectrumView& v) {
                return units::amplitudeDb(std::abs(v.recorded[k] / v.written[k]));
            });
            s.responsePhaseDeg[h] = figureOf(c, [&](const SpectrumView& v) {
                return std::arg(v.recorded[k] / v.written[k]) * DEGREES_PER_RADIAN;
            });
        }
        const std::vector<double> writtenFine = periodOf(c.mean.written, period);
        std::size_t upper = 0;
        std::size_t edge = 0;
        for (std::size_t j = 0; j < period; ++j) {
            upper += writtenFine[j * FINER] >= 0.0 ? 1 : 0;
            if (writtenFine[((j + period - 1) % period) * FINER] < 0.0 && writtenFine[j * FINER] >= 0.0)
                edge = j;
        }
        s.written = shapeOf(writtenFine, period, edge, upper);
        // The shape is read on the samples as recorded: between them a
        // sampled step drawn band-limited rings, and the part of a frame
        // the spectra were moved by would read that ringing as the top.
        const auto shape = [&](const SpectrumView& v) {
            Spectrum asRecorded = v.recorded;
            for (std::size_t k = 0; k < asRecorded.size(); ++k)
                asRecorded[k] *= std::polar(1.0, 2.0 * std::numbers::pi * static_cast<double>(k) * delayFrames / BLOCK_FRAMES);
            return shapeOf(periodOf(asRecorded, period), period, edge, upper);
        };
        s.riseTimeUs = figureOf(c, [&](const SpectrumView& v) { return shape(v).riseTimeUs; });
        s.overshoot = figureOf(c, [&](const SpectrumView& v) { return shape(v).overshoot; });
        // A tilt is a fall against the square's level (its RMS), read
        // through the block's transform and the period's.
        const double recorded = std::accumulate(c.mean.recordedPower.begin(), c.mean.recordedPower.end(), 0.0);
        const double least = leastResolvedRatio(arithmeticFloorShare(BLOCK_FRAMES) + arithmeticFloorShare(period * FINER),
                                                std::sqrt(recorded), recorded);
        s.tiltPositive = resolvedRatio(figureOf(c, [&](const SpectrumView& v) { return shape(v).tiltPositive; }), least);
        s.tiltNegative = resolvedRatio(figureOf(c, [&](const SpectrumView& v) { return shape(v).tiltNegative; }), least);
        q.channels.push_back(s);
    }
    return q;
}

} // namespace sonivex::measure
