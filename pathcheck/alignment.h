// Lining up a recording that does not carry the written samples exactly:
// correlations over many offsets at once through the FFT, the share of a
// stretch's power the written frames explain at each, and the fits half a
// frame either way.
// Inside the path check only.
//
// Pure computation; any thread.
#pragma once

#include "dsp/correlation.h"
#include "synth/synth.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace sonivex::pathcheck::detail {

inline constexpr std::size_t CHANNELS = synth::CHANNELS;

template <typename T>
using PerChannel = std::array<T, CHANNELS>;
// A stretch of a recording, per channel.
using PlanarView = PerChannel<std::span<const float>>;

// Samples per channel in full scale, with the energy of any stretch.
class Reference {
public:
    explicit Reference(PerChannel<std::vector<double>> values);

    std::size_t size() const { return values_[0].size(); }
    std::span<const double> values(std::size_t ch) const { return values_[ch]; }
    double energy(std::size_t ch, std::size_t from, std::size_t count) const;

private:
    PerChannel<std::vector<double>> values_;
    PerChannel<dsp::RunningEnergy> energy_;
};

// The written frames halfway between each frame and the next, interpolated
// by a windowed sinc: entry n lies at frame n + 1/2.
Reference halfFrameLater(const Reference& written);

// The share of `a`'s power that the reference at each offset in [lo, hi]
// explains with the best gain per channel (0 to 1). Gains are not
// negative: with a tone, an inverted polarity at some offset can stand in
// for a shift by part of a frame, and no server inverts a stream.
std::vector<double> fitShares(const PlanarView& a, const Reference& w, std::size_t lo, std::size_t hi);

} // namespace sonivex::pathcheck::detail
