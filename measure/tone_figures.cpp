/*
 * Turns the block spectra of a recorded tone into its figures: level, gain, distortion and noise
 * per channel, then balance and phase between two channels. Each helper works on a single
 * SpectrumView, so the same formula serves the mean spectrum and the separate blocks. A block
 * lasts one second, so bins lie 1 Hz apart and harmonic h sits exactly at bin k1 * h. Figures
 * close to the limit of the arithmetic pass through resolvedRatio or resolvedAbove, with limits
 * worked out per channel first.
 */
#include "measure/tone_figures.h"

#include "measure/arithmetic_floor.h"
#include "measure/bands.h"
#include "measure/signal_model.h"
#include "units/decibels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace sonivex::measure {

namespace {

using units::amplitudeDb;
using units::powerDb;
constexpr double DEGREES_PER_TURN = 360.0;
constexpr double MICROSECONDS_PER_SECOND = 1e6;

std::complex<double> gainAt(const SpectrumView& v, std::size_t k)
{
    return v.recorded[k] / v.written[k];
}

double thdOf(const SpectrumView& v, std::size_t k1)
{
    double sum = 0.0;
    for (int h = 2; h <= HIGHEST_HARMONIC; ++h)
        sum += std::norm(v.recorded[k1 * static_cast<std::size_t>(h)]);
    return std::sqrt(sum) / std::abs(v.recorded[k1]);
}

double thdPlusNoiseOf(const SpectrumView& v, std::size_t k1)
{
    const std::size_t lo = binOf(AUDIO_BAND_LOW_HZ);
    const std::size_t hi = binOf(AUDIO_BAND_HIGH_HZ);
    // The notch reaches half an octave either side of the fundamental: at 1,050 Hz it drops bins
    // 743 to 1,484. The fundamental stays in the total, so the ratio cannot exceed 1.
    const double notchLo = static_cast<double>(k1) / std::numbers::sqrt2;
    const double notchHi = static_cast<double>(k1) * std::numbers::sqrt2;
    double all = 0.0;
    double rest = 0.0;
    for (std::size_t k = lo; k <= hi; ++k) {
        all += v.recordedPower[k];
        const auto f = static_cast<double>(k);
        if (f < notchLo || f > notchHi)
            rest += v.recordedPower[k];
    }
    return std::sqrt(rest / all);
}

double noiseAOf(const SpectrumView& v, std::size_t k1)
{
    const std::size_t lo = binOf(AUDIO_BAND_LOW_HZ);
    const std::size_t hi = binOf(AUDIO_BAND_HIGH_HZ);
    double sum = 0.0;
    for (std::size_t k = lo; k <= hi; ++k) {
        // Leaves out the fundamental and its harmonics up to HIGHEST_HARMONIC; higher multiples of
        // k1 count as noise.
        if (k % k1 == 0 && k / k1 <= static_cast<std::size_t>(HIGHEST_HARMONIC))
            continue;
        const double a = aWeighting(static_cast<double>(k) * BIN_HZ);
        sum += v.recordedPower[k] * a * a;
    }
    return powerDb(sum);
}

double phaseDegOf(const SpectrumView& left, const SpectrumView& right, std::size_t k1)
{
    // Dividing the gains, not the recorded bins, cancels any phase difference the written channels
    // already have. The result is the right channel against the left, within 180 degrees either
    // way.
    return std::arg(gainAt(right, k1) / gainAt(left, k1)) * DEGREES_PER_TURN / (2.0 * std::numbers::pi);
}

} // namespace

ToneFigures toneFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t fundamentalHz)
{
    ToneFigures t;
    t.fundamentalHz = fundamentalHz;
    const std::size_t k1 = binOf(fundamentalHz);
    // Per channel, the least product against the fundamental resolved.
    std::vector<double> least;
    for (std::size_t ch = 0; ch < blocks.size(); ++ch) {
        const ChannelBlocks& c = blocks[ch];
        ChannelTone tone;
        const double recorded = std::accumulate(c.mean.recordedPower.begin(), c.mean.recordedPower.end(), 0.0);
        least.push_back(leastResolvedRatio(arithmeticFloorShare(BLOCK_FRAMES), amplitudeOf(c.mean.recorded[k1]), recorded));
        tone.levelDbfs = figureOf(c, [&](const SpectrumView& v) {
            // Dividing by the square root of 2 gives the sine's RMS, so an amplitude of 1.0 reads
            // about -3.01 dB.
            return amplitudeDb(amplitudeOf(v.recorded[k1]) / std::numbers::sqrt2);
        });
        tone.gainDb = figureOf(c, [&](const SpectrumView& v) { return amplitudeDb(std::abs(gainAt(v, k1))); });
        // Entry 0 is the second harmonic, hence h + 2.
        for (std::size_t h = 0; h < HARMONICS; ++h)
            tone.harmonicsDb[h] = resolvedAbove(figureOf(c,
                                                         [&](const SpectrumView& v) {
                                                             return amplitudeDb(std::abs(v.recorded[k1 * (h + 2)]) /
                                                                                std::abs(v.recorded[k1]));
                                                         }),
                                                amplitudeDb(least.back()));
        tone.thd = resolvedRatio(figureOf(c, [&](const SpectrumView& v) { return thdOf(v, k1); }), least.back());
        tone.thdPlusNoise =
            resolvedRatio(figureOf(c, [&](const SpectrumView& v) { return thdPlusNoiseOf(v, k1); }), least.back());
        tone.noiseAFloorDbfs = powerDb(recorded) + arithmeticFloorDb(BLOCK_FRAMES);
        tone.noiseADbfs =
            resolvedAbove(figureOf(c, [&](const SpectrumView& v) { return noiseAOf(v, k1); }), tone.noiseAFloorDbfs);
        tone.gain = gainAt(c.mean, k1);
        double scatter = 0.0;
        for (const SpectrumView& b : c.blocks)
            scatter += std::norm(gainAt(b, k1) - tone.gain);
        const auto n = static_cast<double>(c.blocks.size());
        // The standard error of the mean, relative to the gain: two blocks each 0.001 away from a
        // gain of 1 give 0.001. One block has no scatter to judge by and gives 0.
        tone.gainError = n > 1 ? std::sqrt(scatter / (n - 1) / n) / std::abs(tone.gain) : 0.0;
        // For two channels 1 - ch swaps 0 and 1; a lone channel is its own other, with a ratio of
        // 1.
        const std::size_t other = blocks.size() > 1 ? 1 - ch : ch;
        tone.otherOverThis = blocks[other].mean.written[k1] / c.mean.written[k1];
        t.channels.push_back(tone);
    }
    if (blocks.size() > 1) {
        const ChannelBlocks& l = blocks[0];
        const ChannelBlocks& r = blocks[1];
        std::vector<double> balance;
        std::vector<double> phase;
        const double meanPhase = phaseDegOf(l.mean, r.mean, k1);
        // Pairs the blocks by index, so both channels must hold the same number of them.
        for (std::size_t b = 0; b < l.blocks.size(); ++b) {
            balance.push_back(amplitudeDb(std::abs(gainAt(r.blocks[b], k1) / gainAt(l.blocks[b], k1))));
            // Beside the mean, so that blocks either side of 180 degrees do
            // not spread by a turn.
            phase.push_back(meanPhase + std::remainder(phaseDegOf(l.blocks[b], r.blocks[b], k1) - meanPhase,
                                                       DEGREES_PER_TURN));
        }
        t.balanceDb = {amplitudeDb(std::abs(gainAt(r.mean, k1) / gainAt(l.mean, k1))), spreadOf(balance)};
        t.phaseDeg = {meanPhase, spreadOf(phase)};
        // A quadrature the arithmetic cannot resolve leaves the two paths
        // exactly in phase, or exactly inverted.
        const double quadrature = std::abs(std::sin(meanPhase * 2.0 * std::numbers::pi / DEGREES_PER_TURN));
        // The larger of the two limits decides, as the phase is no better resolved than the poorer
        // channel. A mean beyond 90 degrees either way becomes exactly 180, any other exactly 0,
        // and the spread is dropped with it.
        if (resolvedRatio({quadrature, 0.0}, std::max(least[0], least[1])).value == UNRESOLVED)
            t.phaseDeg = {std::abs(meanPhase) > DEGREES_PER_TURN / 4.0 ? DEGREES_PER_TURN / 2.0 : 0.0, 0.0};
        // Must follow the step above, so that the time agrees with the phase finally reported; at
        // 1,050 Hz a degree is about 2.65 microseconds.
        const double usPerDegree = MICROSECONDS_PER_SECOND / (DEGREES_PER_TURN * fundamentalHz);
        t.phaseMicroseconds = {t.phaseDeg.value * usPerDegree, t.phaseDeg.spread * usPerDegree};
    }
    return t;
}

} // namespace sonivex::measure
