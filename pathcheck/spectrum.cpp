/*
 * Turns the written frames and the recording into averaged power spectra and compares their
 * shapes. spectraOf picks one bin width for both rates, splits each signal into channels at full
 * scale 1.0 and runs welch on each with its own frame length. Because the width is shared, bin k
 * means the same frequency in both, which spectrumSimilarity relies on when it pairs bins by
 * index.
 */
#include "pathcheck/spectrum.h"

#include "dsp/fft.h"
#include "dsp/hann.h"
#include "synth/synth.h"
#include "units/decibels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numeric>

namespace sonivex::pathcheck {

namespace {

constexpr std::size_t CHANNELS = synth::CHANNELS;
// The amplitude of a sine from its bin: twice the bin over the window's sum.
constexpr double ONE_SIDED = 2.0;

using Planar = std::array<std::vector<double>, CHANNELS>;

Spectrum welch(const Planar& channels, std::size_t frameLength, double binWidthHz)
{
    const std::size_t samples = channels[0].size();
    const std::size_t hop = frameLength / 2;
    // A signal no longer than one frame gets a single frame, filled up with zeros. Otherwise a
    // tail too short for another hop is left out: 20,000 samples at a frame length of 8,192 give 3
    // frames, ending at sample 16,384.
    const std::size_t frames = samples <= frameLength ? 1 : (samples - frameLength) / hop + 1;
    const std::vector<double> window = dsp::hann(frameLength);
    const double windowSum = std::accumulate(window.begin(), window.end(), 0.0);

    dsp::RealFft fft(frameLength);
    std::vector<double> block(frameLength);
    std::vector<std::complex<double>> bins(fft.bins());
    std::vector<double> power(fft.bins(), 0.0);
    for (const auto& channel : channels) {
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t start = f * hop;
            for (std::size_t i = 0; i < frameLength; ++i)
                block[i] = start + i < samples ? channel[start + i] * window[i] : 0.0;
            fft.forward(block, bins);
            for (std::size_t k = 0; k < bins.size(); ++k)
                power[k] += std::norm(bins[k]);
        }
    }
    // A sine of amplitude A centred on a bin has magnitude A * windowSum / 2 there, so this factor
    // turns the summed power into A squared, averaged over frames and channels.
    const double scale = ONE_SIDED * ONE_SIDED / (windowSum * windowSum * static_cast<double>(frames * CHANNELS));
    Spectrum s;
    s.binWidthHz = binWidthHz;
    s.framesAveraged = frames;
    s.levelDbfs.resize(power.size());
    for (std::size_t k = 0; k < power.size(); ++k)
        s.levelDbfs[k] = power[k] > 0.0 ? units::powerDb(power[k] * scale)
                                        : -std::numeric_limits<double>::infinity();
    return s;
}

std::size_t frameLengthAt(std::uint32_t rateHz, double binWidthHz)
{
    // Rounded, not truncated: the quotient is meant to be whole, but division in double may land
    // just below it.
    return static_cast<std::size_t>(std::lround(rateHz / binWidthHz));
}

} // namespace

double commonBinWidthHz(std::uint32_t recordingRateHz)
{
    const double common = std::gcd(synth::SAMPLE_RATE_HZ, recordingRateHz);
    // Rounding up keeps the width at or below WELCH_BIN_HZ. For 48,000 Hz the common divisor is
    // 300, and 300 / 56 gives about 5.357 Hz, hence frames of 8,232 and 8,960 samples.
    return common / std::ceil(common / WELCH_BIN_HZ);
}

SpectrumPair spectraOf(std::span<const Frame> written, std::span<const float> recording,
                       std::uint32_t recordingRateHz)
{
    const double binWidth = commonBinWidthHz(recordingRateHz);
    Planar w;
    for (auto& c : w)
        c.reserve(written.size());
    for (const Frame& f : written) {
        w[0].push_back(f.left / static_cast<double>(INT16_FULL_SCALE));
        w[1].push_back(f.right / static_cast<double>(INT16_FULL_SCALE));
    }
    Planar r;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        r[ch].reserve(recording.size() / CHANNELS);
        // The bound asks for the whole frame, so an incomplete last one is dropped from both
        // channels and they stay equally long; welch takes the length from the first alone.
        for (std::size_t i = ch; i + CHANNELS - ch <= recording.size(); i += CHANNELS)
            r[ch].push_back(recording[i]);
    }
    return {welch(w, frameLengthAt(synth::SAMPLE_RATE_HZ, binWidth), binWidth),
            welch(r, frameLengthAt(recordingRateHz, binWidth), binWidth)};
}

double spectrumSimilarity(const SpectrumPair& spectra)
{
    // A recording at a higher rate has bins above the written signal's Nyquist frequency; they
    // have no partner and are ignored.
    const std::size_t bins = std::min(spectra.written.levelDbfs.size(), spectra.recorded.levelDbfs.size());
    double both = 0.0;
    double written = 0.0;
    double recorded = 0.0;
    for (std::size_t k = 1; k < bins; ++k) {
        const double w = units::powerRatio(spectra.written.levelDbfs[k]);
        const double r = units::powerRatio(spectra.recorded.levelDbfs[k]);
        both += w * r;
        written += w * w;
        recorded += r * r;
    }
    // Without power on either side the division below would be by zero.
    if (written <= 0.0 || recorded <= 0.0)
        return 0.0;
    // A constant gain scales the numerator and the root alike, so it cancels.
    return both / std::sqrt(written * recorded);
}

} // namespace sonivex::pathcheck
