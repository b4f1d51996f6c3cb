// Where in the frames the program writes for a signal from a fresh start a
// recording made elsewhere begins: its first sound, set beside the written
// frames at every offset in a range, fits best where the written frames,
// with a free gain per channel, explain the largest share of its power.
// That share is the same at any gain and either polarity, and stays high
// where a little was added or changed, so a recording at an unknown level
// is found as surely as an exact one. The correlations at all offsets of a
// block come from one FFT per channel (overlap-save), so ten minutes of
// noise are searched in a fraction of a second.
//
// Pure computation; any thread.
#pragma once

#include "synth/synth.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonivex::analyse {

// The stretch of the recording that is looked for, in written frames: long
// enough to hold the longest period of a tone (2,205 frames) several times,
// and noise's share at a wrong offset (about one over its samples) is then
// far below LOCATED_MIN_SHARE even at the best of ten minutes of offsets.
inline constexpr std::size_t PROBE_FRAMES = 8'192;
// Found where the written frames explain at least this share of the
// probe's power: chance gives noise at most about 0.005 over ten minutes
// of offsets, while a linear rate conversion of noise, the worst case a
// real path gives, keeps more than half.
inline constexpr double LOCATED_MIN_SHARE = 0.25;

// The probe per channel at 44,100 Hz: the recording's frames from its first
// sound on, or, at another rate, the values between them at the written
// frames' times (linear interpolation). A mono recording's one channel is
// set beside the written left, and its right is empty.
struct Probe {
    std::vector<double> left;
    std::vector<double> right;
};

// Recorded frames a probe reads at `rateHz`, from the first sound on.
std::size_t probeSpan(std::uint32_t rateHz);
// The probe of `recording` (`channels` interleaved samples a frame, 1 or 2)
// at `rateHz` whose first sound is at frame `firstSound`; nothing where
// fewer than probeSpan frames follow it.
std::optional<Probe> probeOf(std::span<const float> recording, std::size_t channels, std::uint32_t rateHz,
                             std::size_t firstSound);

struct Located {
    // The written frame heard at the probe's first frame, if any offset
    // reached LOCATED_MIN_SHARE.
    std::optional<std::size_t> writtenFrame;
    // The share of the probe's power explained at the best offset seen.
    double share = 0.0;
};

// Searches the offsets `from` to `from + reach - 1` of a fresh start of
// `signal` block by block, and stops at the first block whose best offset
// reaches LOCATED_MIN_SHARE, giving that offset.
Located locate(const Probe& probe, synth::Signal signal, std::size_t from, std::size_t reach);

} // namespace sonivex::analyse
