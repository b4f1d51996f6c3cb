// What every measurement test starts from: the written frames of a fresh
// start of a signal, six seconds of them, and a recording that begins
// inside them and lasts three seconds, as the path check's loop records.
#pragma once

#include "measure/measurement.h"
#include "synth/synth.h"

#include <cstddef>
#include <span>
#include <vector>

namespace sonivex::measure::test {

inline constexpr std::size_t WRITTEN_FRAMES = 6 * synth::SAMPLE_RATE_HZ;
inline constexpr std::size_t RECORDED_FROM = 30'011;
inline constexpr std::size_t RECORDED_FRAMES = 3 * synth::SAMPLE_RATE_HZ;

const std::vector<synth::Frame>& writtenOf(synth::Signal s);
// The written frames the recording is made of.
std::span<const synth::Frame> recordedOf(synth::Signal s);

Measurement measured(synth::Signal s, std::span<const float> recording, std::size_t channels = 2,
                     std::uint32_t rateHz = synth::SAMPLE_RATE_HZ);

} // namespace sonivex::measure::test
