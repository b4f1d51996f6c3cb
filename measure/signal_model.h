// What the measurement knows of each signal: its tones, after how many
// frames its written frames repeat, and the one-second block in which every
// tone of the six tone signals completes a whole number of cycles (1,050 Hz
// in 42 frames, 441 Hz in 100, the SMPTE pair in 2,205, the twin tones in
// 441), so that a block's spectrum needs no window once the clock's drift is
// taken out.
//
// Pure constants and functions; any thread.
#pragma once

#include "synth/signals.h"
#include "synth/synth.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace sonivex::measure {

inline constexpr std::size_t BLOCK_FRAMES = synth::SAMPLE_RATE_HZ;
// Bin k of a block's spectrum lies at k hertz.
inline constexpr double BIN_HZ = static_cast<double>(synth::SAMPLE_RATE_HZ) / BLOCK_FRAMES;
inline constexpr double NYQUIST_HZ = synth::SAMPLE_RATE_HZ / 2.0;

constexpr bool isTone(synth::Signal s)
{
    return synth::infoOf(s).rule != synth::Rule::Noise;
}

// The signal's two tones (one tone twice for a single-tone signal), lower first.
constexpr std::array<std::int32_t, 2> tonesOf(synth::Signal s)
{
    const synth::SignalInfo& info = synth::infoOf(s);
    return {std::min(info.toneLeftHz, info.toneRightHz), std::max(info.toneLeftHz, info.toneRightHz)};
}

// Frames after which a tone signal's frames repeat; 0 for noise.
constexpr std::size_t periodFrames(synth::Signal s)
{
    if (!isTone(s))
        return 0;
    const auto [low, high] = tonesOf(s);
    const auto rate = static_cast<std::int32_t>(synth::SAMPLE_RATE_HZ);
    return static_cast<std::size_t>(rate / std::gcd(rate, std::gcd(low, high)));
}

static_assert(periodFrames(synth::Signal::Sine1050) == 42);
static_assert(periodFrames(synth::Signal::Square441) == 100);
static_assert(periodFrames(synth::Signal::Imd60_7000) == 2'205);
static_assert(periodFrames(synth::Signal::Imd5000_6000) == 441);
static_assert(periodFrames(synth::Signal::Imd8000_9000) == 441);
static_assert([] {
    for (const synth::SignalInfo& info : synth::SIGNALS)
        if (isTone(info.signal) && BLOCK_FRAMES % periodFrames(info.signal) != 0)
            return false;
    return true;
}());

} // namespace sonivex::measure
