// Where the written frames lie in a recording: the whole-frame offset by
// cross-correlation, then the clock's rate ratio and the sub-frame offset,
// from the phase of a tone block by block (tone signals) or from the delay
// of the noise segment by segment (the slope of the cross-spectrum's
// phase), fitted by least squares over the recording.
//
// Pure computation; any thread.
#pragma once

#include "measure/planar.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonivex::measure {

// The recording's sample position (in its own samples, fractional) that
// holds written frame w: at0 + perFrame * w.
struct Timing {
    double at0 = 0.0;
    double perFrame = 1.0;

    double positionOf(double writtenFrame) const { return at0 + perFrame * writtenFrame; }
    // The written frame heard at the recording's first sample.
    double latencyFrames() const { return -at0 / perFrame; }
    // How much faster the recording's clock ran than the written frames',
    // in parts per million, for a recording at a nominal `rateHz`.
    double driftPpm(std::uint32_t rateHz) const;
};

// The whole-frame offset into `written` at which it explains the largest
// share of `probe`'s power with a free gain per channel, and that gain's
// sign per channel. For a tone, where half a period on is the same tone
// inverted, only offsets with a positive gain in the first channel count.
struct CoarseFit {
    std::size_t offset = 0;
    double share = 0.0;
    std::vector<int> sign;
};
// `written` holds at least as many frames as `probe`.
CoarseFit coarseFit(const Planar& probe, const Planar& written, bool tone);

// A recording on the written frames' nominal grid, entry j holding written
// frame base + offset + j * frameRatio: the fit of frameRatio and offset.
struct GridFit {
    double frameRatio = 1.0;
    double offset = 0.0;
    bool fitted = false; // too few blocks to fit a slope
};

// From the phase of the tone at `toneHz` in blocks of `blockFrames` (a
// whole number of its cycles), each channel's taken with `sign`.
GridFit toneGridFit(const Planar& grid, const Planar& written, std::size_t base, std::int32_t toneHz,
                    std::size_t blockFrames, const std::vector<int>& sign);
// From the delay of each segment of noise.
GridFit noiseGridFit(const Planar& grid, const Planar& written, std::size_t base, const std::vector<int>& sign);

} // namespace sonivex::measure
