// Intermodulation of the two-tone signals, channel by channel, from the
// synchronous average of the one-second blocks (U(f): a component's
// amplitude):
// - SMPTE / DIN 60 Hz + 7 kHz at 4:1, the modulation distortion of
//   IEC 60268-3 and DIN 45403: d2 = (U(f2 - f1) + U(f2 + f1)) / U(f2),
//   d3 = (U(f2 - 2 f1) + U(f2 + 2 f1)) / U(f2), the sidebands summed as
//   amplitudes; total sqrt(d2^2 + d3^2). Beside it the rms-summed variant
//   (each pair's root sum of squares), 3 dB lower for pure AM, named so.
// - The twin tones at 1:1, the difference-frequency distortion of
//   IEC 60268-3: d2 = U(f2 - f1) / (U(f1) + U(f2)),
//   d3 = (U(2 f1 - f2) + U(2 f2 - f1)) / (U(f1) + U(f2)).
// Every figure a ratio (the words give % and dB). Beside them the written
// frames' own (the 16-bit twin tones' quantisation makes products of its
// own there). A ratio whose products lie below what the arithmetic
// resolves is minus infinity (measure/arithmetic_floor.h).
//
// Pure computation; any thread.
#pragma once

#include "measure/block_spectra.h"
#include "measure/figure.h"

#include <cstdint>
#include <vector>

namespace sonivex::measure {

struct ChannelSmpte {
    Figure d2;
    Figure d3;
    Figure total;
    Figure d2RmsSummed;
    Figure d3RmsSummed;
    Figure totalRmsSummed;
    double writtenTotal = 0.0;
};

struct SmpteFigures {
    std::int32_t lowHz = 0;
    std::int32_t highHz = 0;
    std::vector<ChannelSmpte> channels;
};

struct ChannelDifferenceFrequency {
    Figure d2;
    Figure d3;
    double writtenD2 = 0.0;
    double writtenD3 = 0.0;
};

struct DifferenceFrequencyFigures {
    std::int32_t lowHz = 0;
    std::int32_t highHz = 0;
    std::vector<ChannelDifferenceFrequency> channels;
};

SmpteFigures smpteFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t lowHz, std::int32_t highHz);
DifferenceFrequencyFigures differenceFrequencyFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t lowHz,
                                                      std::int32_t highHz);

} // namespace sonivex::measure
