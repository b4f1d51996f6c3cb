/*
 * Measures what remains of a tone recording once a linear response is taken out, and how much of
 * the stimulus lies off its own tones. The response is fitted on the mean spectra, then applied to
 * every block, so changes from block to block stay in the residual. Both power spectra are finally
 * summed into third-octave levels.
 */
#include "measure/null_residual.h"

#include "measure/arithmetic_floor.h"
#include "measure/signal_model.h"
#include "units/decibels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonivex::measure {

// Powers are added before the conversion to dB, so two equal bins read about 3 dB above one. The
// upper edge is excluded, which keeps a bin on a shared edge from counting twice.
std::array<double, THIRD_OCTAVE_BANDS> bandLevelsDbfs(const std::vector<double>& powerPerBin, double binHz)
{
    std::array<double, THIRD_OCTAVE_BANDS> levels{};
    const auto& bands = thirdOctaves();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        double sum = 0.0;
        for (std::size_t k = 0; k < powerPerBin.size(); ++k) {
            const double f = static_cast<double>(k) * binHz;
            if (f >= bands[b].lowHz && f < bands[b].highHz)
                sum += powerPerBin[k];
        }
        levels[b] = sum > 0.0 ? units::powerDb(sum) : -std::numeric_limits<double>::infinity();
    }
    return levels;
}

ChannelResidual toneResidual(const ChannelBlocks& blocks)
{
    const Spectrum& x = blocks.mean.written;
    double strongest = 0.0;
    for (const auto& v : x)
        strongest = std::max(strongest, std::abs(v));
    // 60 dB down is a thousandth of the strongest amplitude. The strongest bin always passes, so a
    // spectrum with content has at least one tone.
    const double toneMin = strongest * units::amplitudeRatio(STIMULUS_TONE_MIN_DB);
    std::vector<std::size_t> tones;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (std::abs(x[k]) >= toneMin)
            tones.push_back(k);
    // The response at every bin: at a tone its mean gain, between tones the
    // gain of the nearest.
    Spectrum response(x.size());
    // Tones are in ascending order, so one forward walk finds the neighbours of each bin. With
    // tones at 100 and 110, bin 105 is a tie and keeps 100, while 106 takes 110.
    std::size_t next = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        while (next + 1 < tones.size() && tones[next + 1] <= k)
            ++next;
        std::size_t nearest = tones[next];
        if (next + 1 < tones.size() && tones[next + 1] - k < (k > nearest ? k - nearest : nearest - k))
            nearest = tones[next + 1];
        response[k] = blocks.mean.recorded[nearest] / x[nearest];
    }
    ChannelResidual r;
    r.binHz = BIN_HZ;
    r.powerPerBin.assign(x.size(), 0.0);
    r.floorPowerPerBin.assign(x.size(), 0.0);
    std::vector<double> each;
    double residualAll = 0.0;
    double recordedAll = 0.0;
    const auto n = static_cast<double>(blocks.blocks.size());
    for (const SpectrumView& b : blocks.blocks) {
        double residual = 0.0;
        double recorded = 0.0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            const double p = powerOf(b.recorded[k] - response[k] * b.written[k], k);
            r.powerPerBin[k] += p / n;
            residual += p;
            recorded += b.recordedPower[k];
        }
        each.push_back(units::powerDb(residual / recorded));
        residualAll += residual;
        recordedAll += recorded;
    }
    r.arithmeticFloorDb = arithmeticFloorDb(BLOCK_FRAMES);
    r.relativeDb = resolvedAbove({units::powerDb(residualAll / recordedAll), spreadOf(each)}, r.arithmeticFloorDb);
    double off = 0.0;
    double all = 0.0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double p = powerOf(x[k], k);
        all += p;
        // This is the same threshold that chose the tones, so each bin is either a tone or part of
        // the floor.
        if (std::abs(x[k]) < toneMin) {
            off += p;
            r.floorPowerPerBin[k] = p;
        }
    }
    r.stimulusFloorDb = off > 0.0 ? resolvedAbove({units::powerDb(off / all), 0.0}, r.arithmeticFloorDb).value
                                  : UNRESOLVED;
    r.bandsDbfs = bandLevelsDbfs(r.powerPerBin, r.binHz);
    r.floorBandsDbfs = bandLevelsDbfs(r.floorPowerPerBin, r.binHz);
    return r;
}

} // namespace sonivex::measure
