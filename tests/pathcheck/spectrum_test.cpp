// The spectra for the picture: one scale in dBFS and one frequency grid for
// the written frames and a recording at any rate.
#include "pathcheck/spectrum.h"

#include "recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sonivex::pathcheck::test {
namespace {

constexpr double LEVEL_TOLERANCE_DB = 0.01;
constexpr std::size_t FRAMES = 3 * synth::SAMPLE_RATE_HZ / 2;
constexpr std::uint32_t RATES_HZ[] = {44'100, 48'000, 96'000, 22'050};

// A sine of `amplitude` (full scale) centred on bin `bin` of the grid,
// interleaved stereo at `rateHz`.
std::vector<float> sineOnBin(std::size_t bin, double binWidthHz, double amplitude, std::uint32_t rateHz,
                             std::size_t frames)
{
    std::vector<float> out;
    for (std::size_t n = 0; n < frames; ++n) {
        const double v =
            amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(bin) * binWidthHz * n / rateHz);
        out.push_back(static_cast<float>(v));
        out.push_back(static_cast<float>(v));
    }
    return out;
}

std::size_t peakBin(const Spectrum& s)
{
    return static_cast<std::size_t>(std::max_element(s.levelDbfs.begin(), s.levelDbfs.end()) - s.levelDbfs.begin());
}

TEST(Spectra, AFullScaleSineReadsZeroDbfsOnTheSameBinAtEveryRate)
{
    constexpr std::size_t BIN = 195;
    for (const std::uint32_t rate : RATES_HZ) {
        const double binWidth = commonBinWidthHz(rate);
        const std::vector<float> recording = sineOnBin(BIN, binWidth, 1.0, rate, FRAMES * rate / 44'100);
        std::vector<Frame> written;
        for (std::size_t n = 0; n < FRAMES; ++n) {
            const auto s = static_cast<std::int16_t>(std::lround(
                (INT16_FULL_SCALE - 1) * std::sin(2.0 * std::numbers::pi * BIN * binWidth * n / synth::SAMPLE_RATE_HZ)));
            written.push_back({s, s});
        }
        const SpectrumPair p = spectraOf(written, recording, rate);
        EXPECT_DOUBLE_EQ(p.written.binWidthHz, p.recorded.binWidthHz);
        EXPECT_EQ(peakBin(p.written), BIN) << rate;
        EXPECT_EQ(peakBin(p.recorded), BIN) << rate;
        EXPECT_NEAR(p.recorded.levelDbfs[BIN], 0.0, LEVEL_TOLERANCE_DB) << rate;
        EXPECT_NEAR(p.written.levelDbfs[BIN], amplitudeDb((INT16_FULL_SCALE - 1) / INT16_FULL_SCALE),
                    LEVEL_TOLERANCE_DB)
            << rate;
        EXPECT_GT(p.recorded.framesAveraged, 1u);
    }
}

// The recording at the bar's 40 dB lies 40 dB below the written frames in
// every bin that stands clear of float32's rounding, on the one scale: that
// rounding lies some 150 dB below the signal, but for a periodic signal it
// repeats and gathers on a few bins.
TEST(Spectra, ARecordingAtTheBarsLevelLiesThatFarBelowInEveryBin)
{
    constexpr double CLEAR_OF_ROUNDING_DB = 100.0;
    for (const synth::Signal s : {synth::Signal::Noise, synth::Signal::Imd60_7000}) {
        const std::vector<Frame> written = writtenFrames(s, FRAMES);
        const double gain = linearOf(volumeOfDb(-40.0));
        const SpectrumPair p = spectraOf(written, scaledByPulseAudio(written, gain), synth::SAMPLE_RATE_HZ);
        const double peak = *std::max_element(p.written.levelDbfs.begin(), p.written.levelDbfs.end());
        std::size_t compared = 0;
        for (std::size_t k = 1; k < p.written.levelDbfs.size(); ++k) {
            if (p.written.levelDbfs[k] < peak - CLEAR_OF_ROUNDING_DB)
                continue;
            ASSERT_NEAR(p.recorded.levelDbfs[k] - p.written.levelDbfs[k], amplitudeDb(gain), LEVEL_TOLERANCE_DB)
                << "bin " << k;
            ++compared;
        }
        EXPECT_GT(compared, 0u);
        EXPECT_NEAR(spectrumSimilarity(p), 1.0, 1e-9);
    }
}

// White noise holds its power evenly: on the sine's scale a bin reads its
// RMS level times 4 (a sine's amplitude is twice its one-sided bin) times
// the Hann window's noise bandwidth (1.5 bins) over the frame length.
TEST(Spectra, NoiseReadsItsLevelSpreadOverTheBins)
{
    const std::vector<Frame> written = writtenFrames(synth::Signal::Noise, FRAMES);
    const std::vector<float> heardNoise = heard(written);
    const SpectrumPair p = spectraOf(written, heardNoise, synth::SAMPLE_RATE_HZ);
    constexpr double HANN_NOISE_BANDWIDTH_BINS = 1.5;
    constexpr double ONE_SIDED_SINE_SCALE = 4.0;
    constexpr double LEVEL_OF_MEAN_TOLERANCE_DB = 0.1;
    const std::size_t bins = p.written.levelDbfs.size();
    const double frameLength = 2.0 * static_cast<double>(bins - 1);
    const double expected = rmsDbfs(heardNoise) + powerDb(ONE_SIDED_SINE_SCALE * HANN_NOISE_BANDWIDTH_BINS / frameLength);
    double mean = 0.0;
    for (std::size_t k = 1; k + 1 < bins; ++k)
        mean += powerRatio(p.recorded.levelDbfs[k]);
    mean /= static_cast<double>(bins - 2);
    EXPECT_NEAR(powerDb(mean), expected, LEVEL_OF_MEAN_TOLERANCE_DB);
}

TEST(Spectra, UnrelatedSignalsAreNotAlike)
{
    const std::vector<Frame> sine = writtenFrames(synth::Signal::Sine1050, FRAMES);
    const std::vector<Frame> noise = writtenFrames(synth::Signal::Noise, FRAMES);
    EXPECT_LT(spectrumSimilarity(spectraOf(sine, heard(noise), synth::SAMPLE_RATE_HZ)), 0.1);
    EXPECT_LT(spectrumSimilarity(spectraOf(noise, heard(sine), synth::SAMPLE_RATE_HZ)), 0.1);
    EXPECT_EQ(spectrumSimilarity(spectraOf(sine, std::vector<float>(2 * FRAMES, 0.0f), synth::SAMPLE_RATE_HZ)), 0.0);
}

} // namespace
} // namespace sonivex::pathcheck::test
