/*
 * Transforms each channel block by block, the recorded frames beside the written ones, and
 * averages the blocks into one mean view. blockSpectra drives the work: powers reads each finished
 * recorded spectrum, and meanOf runs once a channel's blocks are complete. amplitudeOf and powerOf
 * read bins as unscaled sums over N frames, so their divisions by N bring the result to full
 * scale.
 */
#include "measure/block_spectra.h"

#include "dsp/fft.h"
#include "measure/signal_model.h"

#include <cmath>
#include <numbers>

namespace sonivex::measure {

namespace {

static_assert(BLOCK_BINS == BLOCK_FRAMES / 2 + 1);
constexpr double N = BLOCK_FRAMES;

std::vector<double> powers(const Spectrum& s)
{
    std::vector<double> p(s.size());
    for (std::size_t k = 0; k < s.size(); ++k)
        p[k] = powerOf(s[k], k);
    return p;
}

// Complex values and powers are averaged apart: a bin of +1 in one block and -1 in the next has a
// complex mean of 0, while its mean power stays. With no blocks nothing is divided and the mean is
// all zeros.
SpectrumView meanOf(const std::vector<SpectrumView>& blocks)
{
    SpectrumView mean{Spectrum(BLOCK_BINS), Spectrum(BLOCK_BINS), std::vector<double>(BLOCK_BINS, 0.0)};
    const auto n = static_cast<double>(blocks.size());
    for (const SpectrumView& b : blocks)
        for (std::size_t k = 0; k < BLOCK_BINS; ++k) {
            mean.recorded[k] += b.recorded[k] / n;
            mean.written[k] += b.written[k] / n;
            mean.recordedPower[k] += b.recordedPower[k] / n;
        }
    return mean;
}

} // namespace

std::vector<ChannelBlocks> blockSpectra(const Planar& aligned, const Planar& written, std::size_t base,
                                        std::size_t blocks, double delayFrames)
{
    dsp::RealFft fft(BLOCK_FRAMES);
    std::vector<ChannelBlocks> out(aligned.size());
    for (std::size_t ch = 0; ch < aligned.size(); ++ch) {
        for (std::size_t b = 0; b < blocks; ++b) {
            // subspan checks no bounds, so `aligned` must hold `blocks` whole blocks and `written`
            // as many after `base`.
            const std::size_t from = b * BLOCK_FRAMES;
            SpectrumView v{Spectrum(BLOCK_BINS), Spectrum(BLOCK_BINS), {}};
            fft.forward(std::span<const double>(aligned[ch]).subspan(from, BLOCK_FRAMES), v.recorded);
            fft.forward(std::span<const double>(written[ch]).subspan(base + from, BLOCK_FRAMES), v.written);
            if (delayFrames != 0.0)
                for (std::size_t k = 0; k < BLOCK_BINS; ++k)
                    v.recorded[k] *= std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) * delayFrames / N);
            v.recordedPower = powers(v.recorded);
            out[ch].blocks.push_back(std::move(v));
        }
        out[ch].mean = meanOf(out[ch].blocks);
    }
    return out;
}

double amplitudeOf(std::complex<double> bin)
{
    return 2.0 * std::abs(bin) / N;
}

double powerOf(std::complex<double> bin, std::size_t k)
{
    // An inner bin stands for its mirror image too and counts twice; the first and last have none.
    // A sine of amplitude 1 has |bin| = N / 2, which gives 2 / 4 = 0.5, its mean square.
    const double edge = k == 0 || k == BLOCK_BINS - 1 ? 1.0 : 2.0;
    return edge * std::norm(bin) / (N * N);
}

std::size_t binOf(double hz)
{
    return static_cast<std::size_t>(std::lround(hz / BIN_HZ));
}

} // namespace sonivex::measure
