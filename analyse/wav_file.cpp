/*
 * Loads a WAV file and converts its samples to interleaved floats. readWavFile gets the bytes from
 * readFileBytes and hands them to readWav, which walks the chunks until it has both fmt and data,
 * has parseFmt check the format, then converts sample by sample with sampleAt. Every step that can
 * fail returns either its result or a text, and the callers pass the text up, adding words in
 * front where it needs them. The format must be accepted before the data is touched, since sample
 * size and frame size come from it.
 */
#include "analyse/wav_file.h"

#include "render/wav_header.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace sonivex::analyse {

namespace {

using render::CHUNK_HEADER_BYTES;
using render::FMT_CHUNK_BYTES;
using render::RIFF_HEADER_BYTES;
constexpr std::uint16_t MONO = 1;
constexpr std::uint16_t STEREO = 2;
// WAVE_FORMAT_EXTENSIBLE's fmt chunk: the 16 bytes, cbSize, valid bits, the
// channel mask and the sub-format's GUID.
constexpr std::size_t FMT_EXTENSIBLE_BYTES = 40;
// Offsets from the start of the chunk's body: 16 bytes and a cbSize of 2 put the valid bits at 18,
// the channel mask follows at 20, and the GUID fills 24 to 39.
constexpr std::size_t VALID_BITS_AT = 18;
constexpr std::size_t SUB_FORMAT_AT = 24;
// The sub-format GUID's bytes after its leading format tag: the one suffix
// every KSDATAFORMAT_SUBTYPE of a WAVE format tag has.
constexpr std::array<std::uint8_t, 14> SUB_FORMAT_SUFFIX{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr int BITS_PER_BYTE = 8;
constexpr int FLOAT_BITS = 32;

// Lowest byte first, whatever the machine's own order or alignment: 0x34 0x12 gives 0x1234. At
// most 4 bytes fit the result, and the caller must know that they lie inside b.
std::uint32_t little(std::span<const std::uint8_t> b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(b[at + static_cast<std::size_t>(i)]) << (BITS_PER_BYTE * i);
    return v;
}

std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(little(b, at, 2));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at)
{
    return little(b, at, 4);
}

// Reads tag.size() bytes at `at` without a bounds check, so callers test the length first.
bool tagIs(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag)
{
    return std::memcmp(b.data() + at, tag.data(), tag.size()) == 0;
}

// containerBits is the room a sample takes in the file, format.bits how many of them count: 24
// valid bits in 32-bit samples give 32 and 24.
struct Fmt {
    std::uint32_t rateHz = 0;
    std::uint16_t channels = 0;
    std::uint16_t containerBits = 0;
    SampleFormat format;
};

// The errors are worded to follow "a WAV file of ", which readWav puts before them.
std::variant<Fmt, std::string> parseFmt(std::span<const std::uint8_t> c)
{
    if (c.size() < FMT_CHUNK_BYTES)
        return "a fmt chunk of " + std::to_string(c.size()) + " bytes, fewer than the 16 every WAV file has";
    std::uint16_t tag = u16(c, 0);
    const std::uint16_t channels = u16(c, 2);
    Fmt f;
    f.rateHz = u32(c, 4);
    f.channels = channels;
    const std::uint16_t blockAlign = u16(c, 12);
    f.containerBits = u16(c, 14);
    int validBits = f.containerBits;
    if (tag == render::WAV_FORMAT_EXTENSIBLE) {
        if (c.size() < FMT_EXTENSIBLE_BYTES)
            return std::string("a fmt chunk too short for WAVE_FORMAT_EXTENSIBLE");
        // The suffix starts after the 2-byte tag, at 26, and its 14 bytes end at 40, the length
        // just checked.
        if (!std::equal(SUB_FORMAT_SUFFIX.begin(), SUB_FORMAT_SUFFIX.end(), c.begin() + SUB_FORMAT_AT + 2))
            return std::string("WAVE_FORMAT_EXTENSIBLE with a sub-format that is not a WAVE format tag");
        // From here the sub-format's tag stands in for the outer one, so the checks below serve
        // plain and extensible files alike.
        tag = u16(c, SUB_FORMAT_AT);
        validBits = u16(c, VALID_BITS_AT);
        if (validBits == 0 || validBits > f.containerBits)
            return "WAVE_FORMAT_EXTENSIBLE with " + std::to_string(validBits) + " valid bits in " +
                   std::to_string(f.containerBits) + "-bit samples";
    }
    if (tag == render::WAV_FORMAT_PCM) {
        if (f.containerBits != 16 && f.containerBits != 24 && f.containerBits != 32)
            return std::to_string(f.containerBits) + "-bit integer samples; read are 16, 24 and 32 bits";
        // The valid bits describe the precision only; sampleAt scales by the container, as valid
        // bits sit at its top.
        f.format = {SampleFormat::Encoding::Integer, validBits};
    } else if (tag == render::WAV_FORMAT_IEEE_FLOAT) {
        if (f.containerBits != FLOAT_BITS)
            return std::to_string(f.containerBits) + "-bit float samples; read are 32-bit float";
        f.format = {SampleFormat::Encoding::Float, FLOAT_BITS};
    } else {
        return "format tag " + std::to_string(tag) + "; read are PCM (1), IEEE float (3) and extensible of either";
    }
    if (channels != MONO && channels != STEREO)
        return std::to_string(channels) + " channels: the recording must be mono or stereo, as each channel is "
               "set beside a channel written";
    // Stereo of 24 bits must give 2 * 24 / 8 = 6. This proves the samples lie without gaps, which
    // readWav relies on when it finds sample i at i * sampleBytes.
    if (blockAlign != channels * f.containerBits / BITS_PER_BYTE)
        return "a block of " + std::to_string(blockAlign) + " bytes for " + std::to_string(channels) + " channels of " +
               std::to_string(f.containerBits) + " bits";
    if (f.rateHz == 0)
        return std::string("a sample rate of 0 Hz");
    return f;
}

float sampleAt(std::span<const std::uint8_t> d, std::size_t at, const Fmt& f)
{
    // The bits are taken unchanged, so values beyond 1.0 stay and a NaN gets through to readWav's
    // own test.
    if (f.format.encoding == SampleFormat::Encoding::Float)
        return std::bit_cast<float>(u32(d, at));
    // For 16 bits, 0xC000 is moved up to 0xC0000000, which is -2^30 as an int32 and becomes -0.5.
    const int bytes = f.containerBits / BITS_PER_BYTE;
    // The sample in the top bits of an int32, sign and all: s * 2^(32-b).
    const auto shifted = static_cast<std::int32_t>(little(d, at, bytes) << (FLOAT_BITS - f.containerBits));
    // Divided by 2^31 it is s / 2^(b-1): one rounding, in the conversion.
    return std::ldexp(static_cast<float>(shifted), -(FLOAT_BITS - 1));
}

} // namespace

std::variant<WavRecording, std::string> readWav(std::span<const std::uint8_t> bytes)
{
    // The length is tested first, so that the tags are not read past the end of a short input.
    if (bytes.size() < RIFF_HEADER_BYTES || !tagIs(bytes, 0, "RIFF") || !tagIs(bytes, 8, "WAVE"))
        return std::string("not a WAV file (no RIFF/WAVE header)");
    // The RIFF size is not trusted: a writer that streams leaves it 0 or
    // all ones. The chunks run to the end of the file.
    std::optional<std::span<const std::uint8_t>> fmt;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t at = RIFF_HEADER_BYTES;
    // `at` never passes bytes.size(), or this unsigned subtraction would wrap. The two chunks may
    // come in either order, and what follows the second is not looked at.
    while (bytes.size() - at >= CHUNK_HEADER_BYTES && !(fmt && data)) {
        const std::size_t size = u32(bytes, at + 4);
        const bool isFmt = tagIs(bytes, at, "fmt ");
        const bool isData = tagIs(bytes, at, "data");
        const std::size_t body = at + CHUNK_HEADER_BYTES;
        // Compared with what is left, not as body + size, a sum that could overflow where size_t
        // has 32 bits.
        if (size > bytes.size() - body)
            return std::string(isData ? "truncated: the data chunk holds " + std::to_string(size) + " bytes, but only " +
                                            std::to_string(bytes.size() - body) + " follow in the file"
                                      : "truncated: a chunk runs past the end of the file before the data");
        // The first chunk of each kind counts; later ones are skipped. Both spans look into the
        // caller's bytes and copy nothing.
        if (isFmt && !fmt)
            fmt = bytes.subspan(body, size);
        if (isData && !data)
            data = bytes.subspan(body, size);
        // A chunk of odd size is followed by a pad byte.
        at = body + size + (size % 2);
        // The last chunk's pad byte may be absent, which would put `at` one past the end.
        at = std::min(at, bytes.size());
    }
    if (!fmt)
        return std::string("not a WAV file that can be read: no fmt chunk");
    if (!data)
        return std::string("not a WAV file that can be read: no data chunk");
    const auto parsed = parseFmt(*fmt);
    if (const std::string* error = std::get_if<std::string>(&parsed))
        return "a WAV file of " + *error;
    const Fmt& f = std::get<Fmt>(parsed);

    // parseFmt leaves 2, 3 or 4 bytes a sample and one or two channels, so neither divisor below
    // is 0.
    const std::size_t sampleBytes = f.containerBits / BITS_PER_BYTE;
    const std::size_t frameBytes = f.channels * sampleBytes;
    // Stereo of 16 bits has frames of 4 bytes, so 10 bytes are refused. An empty data chunk
    // passes, as a recording of no frames.
    if (data->size() % frameBytes != 0)
        return "truncated: the data chunk ends inside a frame (" + std::to_string(data->size()) + " bytes, frames of " +
               std::to_string(frameBytes) + ")";
    WavRecording r;
    r.rateHz = f.rateHz;
    r.channels = f.channels;
    r.format = f.format;
    r.samples.resize(data->size() / sampleBytes);
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        r.samples[i] = sampleAt(*data, i * sampleBytes, f);
        // Only float files can fail here. The index counts samples, so it is divided by the
        // channels: sample 7 of a stereo file is in frame 3.
        if (!std::isfinite(r.samples[i]))
            return "a sample that is not a number or infinite, at frame " + std::to_string(i / f.channels);
    }
    return r;
}

std::variant<std::vector<std::uint8_t>, std::string> readFileBytes(const std::string& path)
{
    std::error_code ignored;
    // Opening a directory can succeed on Linux and fail only at the read, so it is told apart
    // first. The error_code form does not throw; a missing path goes on to the open below.
    if (std::filesystem::is_directory(path, ignored))
        return "'" + path + "' is a directory";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "cannot open '" + path + "': " + std::strerror(errno);
    // Read in blocks, as the size of a pipe is not known beforehand.
    constexpr std::size_t BLOCK_BYTES = 1 << 20;
    std::vector<std::uint8_t> bytes;
    // Each turn adds a block and cuts it back to what arrived. A short read ends the loop: 2.5 MiB
    // take three reads, and an empty file gives an empty vector.
    while (in) {
        const std::size_t at = bytes.size();
        bytes.resize(at + BLOCK_BYTES);
        in.read(reinterpret_cast<char*>(bytes.data() + at), BLOCK_BYTES);
        bytes.resize(at + static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also sets the stream's fail bit, so only bad() tells a real read error.
    if (in.bad())
        return "cannot read '" + path + "'";
    return bytes;
}

std::variant<WavRecording, std::string> readWavFile(const std::string& path)
{
    const auto bytes = readFileBytes(path);
    // readFileBytes has already named the path in its error; readWav knows no path, so its error
    // gets one below.
    if (const std::string* error = std::get_if<std::string>(&bytes))
        return *error;
    auto read = readWav(std::get<std::vector<std::uint8_t>>(bytes));
    if (const std::string* error = std::get_if<std::string>(&read))
        return path + ": " + *error;
    return read;
}

} // namespace sonivex::analyse
