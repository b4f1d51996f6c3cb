// WAV files made byte by byte for sonivex-analyse's tests: the fmt and
// data chunks of each format, other chunks, and the samples encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::analyse::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint16_t PCM = 1;
inline constexpr std::uint16_t IEEE_FLOAT = 3;
inline constexpr std::uint16_t EXTENSIBLE = 0xFFFE;

// How the samples of a test file are stored: a format tag (PCM or
// IEEE_FLOAT; with `extensible`, WAVE_FORMAT_EXTENSIBLE around it) and the
// bits of a sample's container and of its value.
struct Encoding {
    std::uint16_t tag = PCM;
    int bits = 16;
    bool extensible = false;
    int validBits = 0; // 0: all of them
};

Bytes le16(std::uint16_t v);
Bytes le32(std::uint32_t v);
Bytes operator+(Bytes a, const Bytes& b);
Bytes text(std::string_view s);

// A chunk with its header and, after an odd size, its pad byte.
Bytes chunk(std::string_view id, const Bytes& body);
Bytes fmtChunk(const Encoding& e, std::uint16_t channels, std::uint32_t rateHz);
// "RIFF", the size of what follows, "WAVE", then the chunks.
Bytes riff(const Bytes& chunks);

// Interleaved samples of full scale 1.0 as the encoding stores them: an
// integer of b bits as round(x * 2^(b-1)), clamped; float as it is.
Bytes encoded(std::span<const float> samples, const Encoding& e);

// A whole file of `samples` at `rateHz`, `channels` interleaved.
Bytes wavFile(std::span<const float> samples, const Encoding& e, std::uint32_t rateHz, std::uint16_t channels = 2);

void writeFile(const std::string& path, const Bytes& bytes);

} // namespace sonivex::analyse::test
