// The null residual of a tone signal: each block's recording less the
// written frames through the fitted linear response, which is the mean
// gain (over the blocks) at each of the stimulus's own tones (its bins
// within 60 dB of its strongest) and, between them, the gain of the
// nearest. What is left is what the path added: distortion and noise. Its
// power against the recording's, block by block, and its mean spectrum.
// Beside it, the floor the 16-bit stimulus itself sets: the written
// frames' power off their tones (quantisation, which for a tone repeats
// with it and lands on its harmonics) against their whole. An exact
// recording leaves no residual the arithmetic can resolve.
//
// Pure computation; any thread.
#pragma once

#include "measure/bands.h"
#include "measure/block_spectra.h"
#include "measure/figure.h"

#include <array>
#include <vector>

namespace sonivex::measure {

// The written frames' bins that count as the stimulus's tones.
inline constexpr double STIMULUS_TONE_MIN_DB = -60.0;

struct ChannelResidual {
    // The residual's power against the recording's, in dB; minus infinity
    // below arithmeticFloorDb, the least the arithmetic resolves there.
    Figure relativeDb;
    double arithmeticFloorDb = 0.0;
    // The written frames' power off their tones against their whole, in
    // dB; minus infinity for none (the noise, known sample for sample) or
    // none above arithmeticFloorDb (the square).
    double stimulusFloorDb = 0.0;
    // Mean power per bin (a share of the mean square) of the residual and
    // of the stimulus's own floor (empty for the noise), bin width binHz,
    // and both summed into the third-octave bands, in dBFS.
    double binHz = 0.0;
    std::vector<double> powerPerBin;
    std::vector<double> floorPowerPerBin;
    std::array<double, THIRD_OCTAVE_BANDS> bandsDbfs{};
    std::array<double, THIRD_OCTAVE_BANDS> floorBandsDbfs{};
};

ChannelResidual toneResidual(const ChannelBlocks& blocks);

// The band levels in dBFS of a spectrum of mean powers per bin; a band
// without power reads minus infinity.
std::array<double, THIRD_OCTAVE_BANDS> bandLevelsDbfs(const std::vector<double>& powerPerBin, double binHz);

} // namespace sonivex::measure
