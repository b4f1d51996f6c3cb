#include "measure/measurement.h"

#include "measure/arithmetic_floor.h"
#include "measure/planar.h"
#include "measure/resampler.h"
#include "measure/signal_model.h"
#include "measure/timing.h"
#include "units/decibels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sonivex::measure {

namespace {

// Blocks of about a tenth of a second, a whole number of periods, for the
// phase of a tone: short enough that 500 ppm turns it by less than half a
// cycle from block to block at 9 kHz.
constexpr std::size_t DRIFT_BLOCK_FRAMES = synth::SAMPLE_RATE_HZ / 10;

std::size_t driftBlockOf(synth::Signal s)
{
    const std::size_t p = periodFrames(s);
    return p * ((DRIFT_BLOCK_FRAMES + p - 1) / p);
}

// The timing of a grid whose entry j lies at recording position
// start + step * j, once a fit has placed the written frames on it.
Timing timingOf(double start, double step, std::size_t base, const GridFit& fit)
{
    const double perFrame = step / fit.frameRatio;
    return {start - perFrame * (static_cast<double>(base) + fit.offset), perFrame};
}

// A tone's latency is known modulo its period: given from 0 up to it.
double latencyOf(const Timing& t, std::size_t periodFrames)
{
    const double l = t.latencyFrames();
    if (periodFrames == 0)
        return l;
    const auto p = static_cast<double>(periodFrames);
    return std::fmod(std::fmod(l, p) + p, p);
}

// A tone's written frames repeat every period, but a fresh start's first
// ones need not be the steady state's (the square's first sample is a sine
// of exactly zero, which counts as positive; a period on it is just below
// zero). So a place `offset` moves back by whole periods only as far as
// the written frames over the `span` frames measured from it stay the same.
std::size_t earliestSamePlace(const Planar& written, std::size_t offset, std::size_t period, std::size_t span)
{
    const std::size_t frames = framesOf(written);
    if (offset < period || frames <= period)
        return offset;
    const auto differs = [&](std::size_t i) {
        for (const auto& ch : written)
            if (ch[i] != ch[i + period])
                return true;
        return false;
    };
    // Every place from `earliest` to `offset` holds the same frames as the
    // one a period on, as far as the written frames tell.
    std::size_t i = std::min(offset - period + span, frames - period);
    while (i > 0 && !differs(i - 1))
        --i;
    if (i > offset)
        return offset;
    return i + (offset - i) % period;
}

GridFit gridFit(synth::Signal s, const Planar& grid, const Planar& written, std::size_t base, bool high,
                const std::vector<int>& sign)
{
    if (!isTone(s))
        return noiseGridFit(grid, written, base, sign);
    const auto tones = tonesOf(s);
    return toneGridFit(grid, written, base, high ? tones[1] : tones[0], driftBlockOf(s), sign);
}

// The recording on the written frames' grid from written frame `first`,
// as many frames as the recording and the written frames both hold.
struct Aligned {
    Planar samples;
    std::size_t first = 0;
};
Aligned resampledOnto(const Resampler& r, const Planar& recording, const Timing& t, std::size_t writtenFrames,
                      std::size_t soundFirst, std::size_t soundLast)
{
    const double earliest = std::ceil((static_cast<double>(soundFirst) - t.at0) / t.perFrame);
    const auto first = static_cast<std::size_t>(std::max(0.0, earliest));
    const double last = (static_cast<double>(soundLast) - 1.0 - t.at0) / t.perFrame;
    const double through = std::min(std::floor(last), static_cast<double>(writtenFrames) - 1.0);
    const std::size_t count = through >= static_cast<double>(first) ? static_cast<std::size_t>(through) - first + 1 : 0;
    return {r.resample(recording, t.positionOf(static_cast<double>(first)), t.perFrame, count), first};
}

void measureFigures(Measurement& m, const Planar& aligned, const Planar& written, std::size_t base, double delay)
{
    const std::size_t frames = std::min(framesOf(aligned), framesOf(written) - base);
    m.alignment.framesMeasured = frames;
    if (!isTone(m.signal)) {
        NoiseFigures noise = noiseFigures(aligned, written, base, frames, delay);
        if (noise.segments == 0)
            return;
        m.blocks = noise.segments;
        for (const ChannelNoise& c : noise.channels) {
            ChannelResidual r;
            r.arithmeticFloorDb = arithmeticFloorDb(NOISE_SEGMENT_FRAMES);
            r.relativeDb = resolvedAbove(c.residualDb, r.arithmeticFloorDb);
            r.stimulusFloorDb = -std::numeric_limits<double>::infinity();
            r.binHz = static_cast<double>(synth::SAMPLE_RATE_HZ) / NOISE_SEGMENT_FRAMES;
            r.powerPerBin = c.residualPower;
            r.bandsDbfs = bandLevelsDbfs(r.powerPerBin, r.binHz);
            r.floorBandsDbfs.fill(-std::numeric_limits<double>::infinity());
            m.residual.push_back(std::move(r));
        }
        m.noise = std::move(noise);
        m.outcome = Outcome::Measured;
        return;
    }
    const std::size_t blocks = frames / BLOCK_FRAMES;
    if (blocks == 0)
        return;
    m.blocks = blocks;
    const std::vector<ChannelBlocks> spectra = blockSpectra(aligned, written, base, blocks, delay);
    const auto [low, high] = tonesOf(m.signal);
    switch (synth::infoOf(m.signal).rule) {
    case synth::Rule::TwoSine:
        m.tone = toneFigures(spectra, low);
        break;
    case synth::Rule::Square:
        m.square = squareFigures(spectra, low, delay);
        break;
    case synth::Rule::Mix4to1:
        m.smpte = smpteFigures(spectra, low, high);
        break;
    case synth::Rule::Mix1to1:
        m.differenceFrequency = differenceFrequencyFigures(spectra, low, high);
        break;
    case synth::Rule::Noise:
        break;
    }
    for (const ChannelBlocks& c : spectra) {
        m.residual.push_back(toneResidual(c));
        std::vector<double>& power = m.averagedPowerPerBin.emplace_back(c.mean.recorded.size());
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] = powerOf(c.mean.recorded[k], k);
    }
    m.outcome = Outcome::Measured;
}

} // namespace

Measurement measure(const MeasureInput& in)
{
    if ((in.channels != 1 && in.channels != 2) || in.rateHz == 0)
        throw std::invalid_argument("measure: a recording has one or two channels and a rate");
    Measurement m;
    m.signal = in.signal;
    m.channels = in.channels;
    m.rateHz = in.rateHz;
    m.alignment.periodFrames = periodFrames(in.signal);
    const Planar recording = recordingPlanar(in.recording, in.channels);
    const SoundRange sound = soundRange(recording, units::amplitudeRatio(SILENCE_DBFS));
    if (sound.first == sound.last) {
        m.outcome = Outcome::Silent;
        return m;
    }
    const Planar written = writtenPlanar(in.written, in.channels);
    const bool tone = isTone(in.signal);
    const bool sameRate = in.rateHz == synth::SAMPLE_RATE_HZ;
    const double ratio = static_cast<double>(in.rateHz) / synth::SAMPLE_RATE_HZ;
    std::optional<Resampler> resampler;
    if (!sameRate)
        resampler.emplace(in.rateHz);

    // The recording from its first sound on the written frames' nominal grid.
    const double soundLength = static_cast<double>(sound.last - sound.first);
    const Planar grid = sameRate ? slice(recording, sound.first, sound.last - sound.first)
                                 : resampler->resample(recording, static_cast<double>(sound.first), ratio,
                                                       static_cast<std::size_t>(soundLength / ratio));
    const std::size_t probeFrames = std::min(PROBE_FRAMES, framesOf(grid));
    if (framesOf(written) < probeFrames)
        return m;
    CoarseFit coarse = coarseFit(slice(grid, 0, probeFrames), written, tone);
    // A tone's frames repeat every period: the earliest place that holds
    // the same frames leaves the most written frames after it.
    if (tone)
        coarse.offset = earliestSamePlace(written, coarse.offset, m.alignment.periodFrames, framesOf(grid));
    m.alignment.share = coarse.share;
    m.alignment.polarity = coarse.sign;
    if (coarse.share < (tone ? TONE_MIN_SHARE : NOISE_MIN_SHARE)) {
        m.outcome = Outcome::NotTheSignal;
        return m;
    }
    const GridFit fit = gridFit(in.signal, grid, written, coarse.offset, false, coarse.sign);
    if (!fit.fitted)
        return m;
    Timing timing = timingOf(static_cast<double>(sound.first), ratio, coarse.offset, fit);
    const bool drifts = std::abs(fit.frameRatio - 1.0) * static_cast<double>(framesOf(grid)) > DRIFT_NEGLIGIBLE_FRAMES;

    if (sameRate && !drifts) {
        // Sample for sample: the whole frames from the fit, the part of a
        // frame left to the spectra.
        const double whole = std::round(fit.offset);
        const double base = static_cast<double>(coarse.offset) + whole;
        if (base < 0.0)
            return m;
        m.alignment.latencyFrames = latencyOf(timing, m.alignment.periodFrames);
        m.alignment.driftPpm = timing.driftPpm(in.rateHz);
        measureFigures(m, grid, written, static_cast<std::size_t>(base), fit.offset - whole);
        return m;
    }
    if (!resampler)
        resampler.emplace(in.rateHz);
    // Once more on the grid the first fit gives, at the signal's highest
    // tone, then the recording resampled once from its own samples.
    const Aligned first = resampledOnto(*resampler, recording, timing, framesOf(written), sound.first, sound.last);
    const GridFit refit = gridFit(in.signal, first.samples, written, first.first, true, coarse.sign);
    if (!refit.fitted)
        return m;
    timing = timingOf(timing.positionOf(static_cast<double>(first.first)), timing.perFrame, first.first, refit);
    const Aligned aligned = resampledOnto(*resampler, recording, timing, framesOf(written), sound.first, sound.last);
    m.alignment.resampled = true;
    m.alignment.latencyFrames = latencyOf(timing, m.alignment.periodFrames);
    m.alignment.driftPpm = timing.driftPpm(in.rateHz);
    measureFigures(m, aligned.samples, written, aligned.first, 0.0);
    return m;
}

} // namespace sonivex::measure
