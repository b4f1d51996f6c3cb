// The PCM formats the format chooser offers, and how it names them.
// Pure functions: no Qt, no audio API.
#pragma once

#include "audio/wave.h"
#include "units/figures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::ui {

inline constexpr std::array<std::uint32_t, 5> OFFERED_RATES_HZ = {8'000, 11'025, 22'050, 44'100, 48'000};
inline constexpr std::array<std::uint16_t, 2> OFFERED_BITS = {8, 16};
inline constexpr std::array<std::uint16_t, 2> OFFERED_CHANNELS = {1, 2};

using audio::pcmFormat;

// Every offered combination: by rate, then sample size, then mono before stereo.
std::vector<audio::WaveFormatEx> offeredPcmFormats();

// Counts and rates as the program writes them for people: "44,100",
// "44,100 Hz".
using units::hertzText;
using units::withThousands;

// "44,100 Hz, 16 Bit, Stereo".
std::string attributesText(const audio::WaveFormatEx& f);

bool sameFormat(const audio::WaveFormatEx& a, const audio::WaveFormatEx& b);
std::optional<std::size_t> findFormat(const std::vector<audio::WaveFormatEx>& formats,
                                      const audio::WaveFormatEx& wanted);

} // namespace sonivex::ui
