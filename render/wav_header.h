// The canonical 44-byte header of a PCM WAV file in the program's format.
#pragma once

#include "synth/synth.h"

#include <array>
#include <cstdint>

namespace sonivex::render {

// The WAV format's own numbers, for the writer here and the reader of
// sonivex-analyse: format tags, and the sizes of the RIFF header, a chunk's
// header and the plain fmt chunk.
inline constexpr std::uint16_t WAV_FORMAT_PCM = 0x0001;
inline constexpr std::uint16_t WAV_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr std::uint16_t WAV_FORMAT_EXTENSIBLE = 0xFFFE;
inline constexpr std::size_t RIFF_HEADER_BYTES = 12;
inline constexpr std::size_t CHUNK_HEADER_BYTES = 8;
inline constexpr std::uint32_t FMT_CHUNK_BYTES = 16;

inline constexpr std::size_t WAV_HEADER_BYTES = 44;
// The RIFF size fields are 32 bits: the most frames a WAV file can hold.
inline constexpr std::uint64_t MAX_WAV_FRAMES =
    (0xFFFF'FFFFull - (WAV_HEADER_BYTES - 8)) / synth::BYTES_PER_FRAME;

// Header for 44,100 Hz, 16-bit, stereo PCM of `frames` frames
// (frames <= MAX_WAV_FRAMES).
std::array<std::uint8_t, WAV_HEADER_BYTES> wavHeader(std::uint64_t frames);

} // namespace sonivex::render
