/*
 * Builds WAV bytes in memory from the inside out, low byte first. Samples are encoded and wrapped
 * in a data chunk, a fmt chunk is derived from the same Encoding, and both go behind the RIFF
 * header; wavFile joins these steps. The functions share no state, so a test can also call the
 * pieces alone and put together a file with chunks reordered, missing or wrongly sized.
 */
#include "wav_bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace sonivex::analyse::test {

namespace {

// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT after their leading format tag.
constexpr std::array<std::uint8_t, 14> GUID_SUFFIX{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::uint16_t EXTENSIBLE_EXTRA_BYTES = 22;
constexpr std::uint32_t FRONT_LEFT_RIGHT = 0x3;

Bytes little(std::uint32_t v, int bytes)
{
    Bytes b;
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

} // namespace

Bytes le16(std::uint16_t v)
{
    return little(v, 2);
}

Bytes le32(std::uint32_t v)
{
    return little(v, 4);
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

Bytes chunk(std::string_view id, const Bytes& body)
{
    // The size field counts the body without its pad byte: a body of 3 bytes stores 3 and yields 8
    // + 3 + 1 = 12 bytes.
    Bytes c = text(id) + le32(static_cast<std::uint32_t>(body.size())) + body;
    if (body.size() % 2 != 0)
        c.push_back(0);
    return c;
}

Bytes fmtChunk(const Encoding& e, std::uint16_t channels, std::uint32_t rateHz)
{
    const auto block = static_cast<std::uint16_t>(channels * e.bits / 8);
    Bytes body = le16(e.extensible ? EXTENSIBLE : e.tag) + le16(channels) + le32(rateHz) + le32(rateHz * block) +
                 le16(block) + le16(static_cast<std::uint16_t>(e.bits));
    if (e.extensible) {
        // The 22 extra bytes are 2 of valid bits, 4 of channel mask, 2 of tag and 14 of GUID
        // suffix.
        body = body + le16(EXTENSIBLE_EXTRA_BYTES) +
               le16(static_cast<std::uint16_t>(e.validBits != 0 ? e.validBits : e.bits)) + le32(FRONT_LEFT_RIGHT) +
               le16(e.tag) + Bytes(GUID_SUFFIX.begin(), GUID_SUFFIX.end());
    }
    return chunk("fmt ", body);
}

Bytes riff(const Bytes& chunks)
{
    return text("RIFF") + le32(static_cast<std::uint32_t>(4 + chunks.size())) + text("WAVE") + chunks;
}

Bytes encoded(std::span<const float> samples, const Encoding& e)
{
    Bytes data;
    data.reserve(samples.size() * static_cast<std::size_t>(e.bits / 8));
    for (const float x : samples) {
        std::uint32_t value = 0;
        if (e.tag == IEEE_FLOAT) {
            value = std::bit_cast<std::uint32_t>(x);
        } else {
            const double full = std::ldexp(1.0, e.bits - 1);
            // The signed 64-bit step keeps negatives in two's complement: at 16 bits -1.0 becomes
            // -32768, stored as 00 80, while 1.0 rounds to 32768 and is clamped to 32767, stored
            // as FF 7F.
            value = static_cast<std::uint32_t>(
                static_cast<std::int64_t>(std::clamp(std::round(static_cast<double>(x) * full), -full, full - 1)));
        }
        const Bytes b = little(value, e.bits / 8);
        data.insert(data.end(), b.begin(), b.end());
    }
    return data;
}

Bytes wavFile(std::span<const float> samples, const Encoding& e, std::uint32_t rateHz, std::uint16_t channels)
{
    return riff(fmtChunk(e, channels, rateHz) + chunk("data", encoded(samples, e)));
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one check covers it as well as
    // the write.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace sonivex::analyse::test
