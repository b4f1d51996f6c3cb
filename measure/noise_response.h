// The path's transfer function from the noise, channel by channel, against
// the exact written frames: H1 = Gxy / Gxx from Hann-windowed segments of
// 16,384 frames, half overlapping (65,536 for the bands below about
// 160 Hz, narrower than 16 bins of the shorter), then per third-octave band from 20 Hz
// to 20 kHz the mean of H1 over the band's bins (its magnitude in dB, its
// phase in degrees once the latency is taken out), and the mean of the
// bins' coherence |Gxy|^2 / (Gxx Gyy). The null residual of the noise is
// the recording less the written frames through H1, bin by bin, segment by
// segment.
//
// Pure computation; any thread.
#pragma once

#include "measure/bands.h"
#include "measure/figure.h"
#include "measure/planar.h"

#include <array>
#include <cstddef>
#include <vector>

namespace sonivex::measure {

inline constexpr std::size_t NOISE_SEGMENT_FRAMES = 16'384;

struct BandResponse {
    Figure magnitudeDb; // spread: the band's figure segment by segment
    double phaseDeg = NOT_MEASURED;
    double coherence = NOT_MEASURED;
};

struct ChannelNoise {
    std::array<BandResponse, THIRD_OCTAVE_BANDS> bands{};
    // The null residual: its power against the recording's, segment by
    // segment, and its mean power per bin of a segment (a share of the
    // mean square, bin width 44,100 / 16,384 Hz).
    Figure residualDb;
    std::vector<double> residualPower;
};

struct NoiseFigures {
    std::size_t segments = 0;
    std::vector<ChannelNoise> channels;
};

// Segments from frame 0 of `aligned` beside `written` from `base` on, the
// recorded ones moved back by `delayFrames`; `frames` frames of each.
NoiseFigures noiseFigures(const Planar& aligned, const Planar& written, std::size_t base, std::size_t frames,
                          double delayFrames);

} // namespace sonivex::measure
