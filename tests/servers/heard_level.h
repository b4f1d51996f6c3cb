// How loud a recording of a sink's monitor was, for the tests that check
// that what is heard is at the bar's level.
#pragma once

#include "frame_check.h"

#include "synth/synth.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace sonivex::audio::testing {

// A silent run at least this long is a dropout of PipeWire's graph, which
// every client gets alike; a tone is silent only at single zero crossings.
inline constexpr std::size_t DROPOUT_MIN_FRAMES = 8;
// The level a stream starts at is read from its first 100 ms heard, and must
// be the bar's to a tenth of one position of the bar (1 dB), so a level one
// position off fails.
inline constexpr std::size_t FIRST_HEARD_FRAMES = synth::SAMPLE_RATE_HZ / 10;
inline constexpr double LEVEL_TOLERANCE_DB = 0.1;

// The RMS of a signal as the program writes it, unscaled, over one buffer.
double writtenRms(synth::Signal signal);

// The RMS level, in dB of `referenceRms`, of the first `frames` frames heard
// (from the first one that is not silent), dropouts left out wherever they
// fall. Nothing if fewer were heard.
std::optional<double> firstHeardLevelDb(const std::vector<synth::Frame>& recorded, std::size_t frames, double referenceRms);

} // namespace sonivex::audio::testing
