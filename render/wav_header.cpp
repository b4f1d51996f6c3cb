/*
 * Builds the WAV header in memory, field by field in file order, with a small writer that advances
 * through a fixed array.
 */
#include "render/wav_header.h"

#include "synth/synth.h"

#include <cstring>

namespace sonivex::render {

namespace {

// Everything after the RIFF size field up to the data: "WAVE", the fmt
// chunk with its header, and the data chunk's header.
constexpr std::uint32_t RIFF_OVERHEAD = WAV_HEADER_BYTES - 8;

class HeaderWriter {
public:
    explicit HeaderWriter(std::array<std::uint8_t, WAV_HEADER_BYTES>& bytes) : bytes_(bytes) {}

    // A four-letter literal has five characters with its terminating zero, which is not copied; a
    // tag of another length does not compile.
    void tag(const char (&fourCc)[5])
    {
        std::memcpy(bytes_.data() + at_, fourCc, 4);
        at_ += 4;
    }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }

private:
    // Shifting puts the lowest byte first whatever the host's byte order: 44,100 (0xAC44) becomes
    // 44 AC 00 00.
    void little(std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            bytes_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::array<std::uint8_t, WAV_HEADER_BYTES>& bytes_;
    // Nothing checks this position against the array's end; the calls in wavHeader add up to
    // exactly 44 bytes.
    std::size_t at_ = 0;
};

} // namespace

std::array<std::uint8_t, WAV_HEADER_BYTES> wavHeader(std::uint64_t frames)
{
    using namespace synth;
    // The cast keeps the whole value only within MAX_WAV_FRAMES. One second, 44,100 frames, gives
    // 176,400 data bytes and a RIFF size of 176,436.
    const auto dataBytes = static_cast<std::uint32_t>(frames * BYTES_PER_FRAME);
    std::array<std::uint8_t, WAV_HEADER_BYTES> bytes{};
    HeaderWriter w(bytes);
    w.tag("RIFF");
    w.u32(RIFF_OVERHEAD + dataBytes);
    w.tag("WAVE");
    w.tag("fmt ");
    w.u32(FMT_CHUNK_BYTES);
    w.u16(WAV_FORMAT_PCM);
    w.u16(CHANNELS);
    w.u32(SAMPLE_RATE_HZ);
    w.u32(SAMPLE_RATE_HZ * static_cast<std::uint32_t>(BYTES_PER_FRAME));
    w.u16(static_cast<std::uint16_t>(BYTES_PER_FRAME));
    w.u16(BITS_PER_SAMPLE);
    w.tag("data");
    w.u32(dataBytes);
    return bytes;
}

} // namespace sonivex::render
