// The spectra of one-second blocks of a recording on the written frames'
// grid and of the written frames it holds, channel by channel, without a
// window: every tone completes a whole number of cycles in a block, so each
// lands on its bin (k hertz) and leaks into no other. Their complex mean
// over the blocks is the synchronous average (what repeats stays, noise
// falls); their mean power keeps the noise.
//
// Pure computation; any thread.
#pragma once

#include "measure/figure.h"
#include "measure/planar.h"

#include <complex>
#include <cstddef>
#include <vector>

namespace sonivex::measure {

using Spectrum = std::vector<std::complex<double>>;

// A block's spectra, or their average over the blocks.
struct SpectrumView {
    Spectrum recorded;
    Spectrum written;
    // Each bin's share of the recorded mean square.
    std::vector<double> recordedPower;
};

struct ChannelBlocks {
    std::vector<SpectrumView> blocks;
    // The complex means and the mean power.
    SpectrumView mean;
};

// `blocks` blocks from frame 0 of `aligned`, set beside `written` from
// frame `base` on. The recorded spectra are moved back by `delayFrames`,
// the part of a frame by which `aligned` holds the written frames late.
std::vector<ChannelBlocks> blockSpectra(const Planar& aligned, const Planar& written, std::size_t base,
                                        std::size_t blocks, double delayFrames);

// A figure read off the averaged spectra, with its spread block by block.
template <typename Read>
Figure figureOf(const ChannelBlocks& c, Read read)
{
    std::vector<double> each;
    for (const SpectrumView& b : c.blocks)
        each.push_back(read(b));
    return {read(c.mean), spreadOf(each)};
}

inline constexpr std::size_t BLOCK_BINS = 22'051;

// A sinusoid's amplitude from its bin, and a bin's share of the mean square
// (its RMS squared), in full scale.
double amplitudeOf(std::complex<double> bin);
double powerOf(std::complex<double> bin, std::size_t k);

// The bin of a frequency.
std::size_t binOf(double hz);

} // namespace sonivex::measure
