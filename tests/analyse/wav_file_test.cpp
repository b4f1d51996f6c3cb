// The WAV reader on files made byte by byte: each format it reads, with
// its samples as the path check takes them, the chunks it must pass over,
// and each file it must refuse, with the reason.
#include "analyse/wav_file.h"

#include "wav_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace sonivex::analyse::test {
namespace {

using Stored = SampleFormat::Encoding;

constexpr std::uint32_t RATE_HZ = 44'100;
constexpr std::uint16_t STEREO = 2;

// Returns a reference into the variant it is given, so callers keep the result of readWav in a
// named variable first; a temporary would be gone by the next statement. An error is reported as a
// test failure with the reader's message, and the caller goes on with a default recording instead
// of a std::bad_variant_access.
const WavRecording& readOrFail(const std::variant<WavRecording, std::string>& read)
{
    static const WavRecording none;
    if (const std::string* error = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *error;
        return none;
    }
    return std::get<WavRecording>(read);
}

TEST(WavReader, GivesEachFormatsSamplesAsFloatOfFullScaleOne)
{
    struct Case {
        const char* what;
        Encoding encoding;
        Bytes data; // two frames
        SampleFormat format;
        std::vector<float> samples;
        // Last and defaulted, so that only the mono row has to name it.
        std::uint16_t channels = STEREO;
    };
    // The conversion to float rounds 2147483647 up to 2147483648, so the quotient is exactly 1.0f.
    const float int32Max = static_cast<float>(std::numeric_limits<std::int32_t>::max()) / 2147483648.0f;
    // The data bytes are literals, not the output of encoded(), so a mistake in that helper cannot
    // hide the same one in the reader. In the first row 00 80 is -32768, which over 32768 gives
    // -1.0, and FF 7F is 32767, the largest value below full scale.
    const Case cases[] = {
        {"16-bit PCM", {PCM, 16}, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF},
         {Stored::Integer, 16}, {-1.0f, 32767 / 32768.0f, 1 / 32768.0f, -1 / 32768.0f}},
        {"24-bit PCM", {PCM, 24}, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         {Stored::Integer, 24}, {-1.0f, 8388607 / 8388608.0f, 1 / 8388608.0f, -1 / 8388608.0f}},
        // 2^31 - 1 rounds to 2^31 in float: one rounding, to full scale.
        {"32-bit PCM", {PCM, 32},
         {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00},
         {Stored::Integer, 32}, {-1.0f, int32Max, std::ldexp(1.0f, -31), 65536 / 2147483648.0f}},
        {"32-bit float", {IEEE_FLOAT, 32},
         {0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0xC0, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
         {Stored::Float, 32}, {0.25f, -1.5f, 0.0f, -0.0f}},
        {"extensible 16-bit PCM", {PCM, 16, true}, {0x00, 0x40, 0x00, 0xC0, 0x00, 0x00, 0x01, 0x00},
         {Stored::Integer, 16}, {0.5f, -0.5f, 0.0f, 1 / 32768.0f}},
        {"extensible 32-bit float", {IEEE_FLOAT, 32, true},
         {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00},
         {Stored::Float, 32}, {1.0f, -1.0f, 0.5f, 0.0f}},
        // 24 valid bits in the top of 32-bit containers: the value is the
        // container's, and the precision the valid bits'.
        {"extensible 24 bits in 32", {PCM, 32, true, 24},
         {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0},
         {Stored::Integer, 24}, {1 / 8388608.0f, -1 / 8388608.0f, 0.5f, -0.5f}},
        // The same bytes as four frames of one channel.
        {"mono 16-bit PCM", {PCM, 16}, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF},
         {Stored::Integer, 16}, {-1.0f, 32767 / 32768.0f, 1 / 32768.0f, -1 / 32768.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readWav(riff(fmtChunk(c.encoding, c.channels, RATE_HZ) + chunk("data", c.data)));
        const WavRecording& r = readOrFail(read);
        EXPECT_EQ(r.rateHz, RATE_HZ);
        EXPECT_EQ(r.channels, c.channels);
        // Eight bytes of 16-bit PCM are 4 samples: 2 frames in stereo, but 4 in the mono row.
        EXPECT_EQ(r.frames(), c.samples.size() / c.channels);
        EXPECT_EQ(r.format, c.format);
        // Must stop the test on a mismatch, since the loop below indexes both vectors by the
        // expected count.
        ASSERT_EQ(r.samples.size(), c.samples.size());
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            // Exact equality holds because each expected value fits a float's 24-bit significand,
            // even 8388607 / 8388608.
            EXPECT_EQ(r.samples[i], c.samples[i]) << "sample " << i;
            // -0.0f compares equal to 0.0f, so only the sign bit shows whether the float row's
            // last sample, 00 00 00 80, kept its sign.
            EXPECT_EQ(std::signbit(r.samples[i]), std::signbit(c.samples[i])) << "sample " << i;
        }
    }
}

TEST(WavReader, PassesOverOtherChunksTheirPadBytesAndAnUntrustedRiffSize)
{
    // One stereo frame: 1 on the left and 0xFFFE, which is -2, on the right.
    const Bytes data{0x01, 0x00, 0xFE, 0xFF};
    const Bytes fmt = fmtChunk({PCM, 16}, STEREO, 48'000);
    struct Case {
        const char* what;
        Bytes file;
    };
    // Each row holds the same fmt and data chunks, so one set of expectations serves them all. In
    // the junk row the body of 3 bytes is followed by a pad byte; a reader that skipped just 3
    // would look for the next chunk id one byte too early.
    const Case cases[] = {
        {"a LIST chunk before fmt", riff(chunk("LIST", text("INFOISFT")) + fmt + chunk("data", data))},
        {"an odd-sized chunk and its pad byte between fmt and data",
         riff(fmt + chunk("junk", {1, 2, 3}) + chunk("data", data))},
        {"data before fmt", riff(chunk("data", data) + fmt)},
        {"a chunk after the data", riff(fmt + chunk("data", data) + chunk("cue ", {0, 0, 0, 0}))},
        {"a RIFF size of 0, as a writer that streams leaves it",
         text("RIFF") + le32(0) + text("WAVE") + fmt + chunk("data", data)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readWav(c.file);
        const WavRecording& r = readOrFail(read);
        EXPECT_EQ(r.rateHz, 48'000u);
        EXPECT_EQ(r.samples, (std::vector<float>{1 / 32768.0f, -2 / 32768.0f}));
    }
}

TEST(WavReader, RefusesWhatItCannotReadWithTheReasonOnOneLine)
{
    const Encoding pcm16{PCM, 16};
    const Bytes fmt = fmtChunk(pcm16, STEREO, RATE_HZ);
    const Bytes frames{0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00};
    // Copies the good fmt chunk and overwrites the bytes at offset `at` of its body; the 8 skips
    // the chunk's id and size. Offset 0 is the format tag, 4 the rate and 12 the block size. The
    // other fields stay as they were, so the chunk is wrong in that one field or no longer agrees
    // with it.
    const auto fmtWith = [&](std::size_t at, const Bytes& value) {
        Bytes f = fmt;
        std::copy(value.begin(), value.end(), f.begin() + static_cast<std::ptrdiff_t>(8 + at));
        return f;
    };
    Bytes badGuid = fmtChunk({PCM, 16, true}, STEREO, RATE_HZ);
    // After the 8 header bytes, the sub-format GUID starts at 24 in the body: 16 of basic fields,
    // 2 of extra size, 2 of valid bits and 4 of channel mask. Another 4 bytes in lies past the
    // 2-byte tag, so the tag still reads as PCM and only the fixed part of the GUID is wrong.
    badGuid[8 + 24 + 4] = 0x11;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    };
    // Sizes are chosen so that the intended fault is the one met: 12 bytes are whole frames for
    // three channels (6 each) and for six (12 each). The rows with a size of 1000 or 500 spell out
    // the header by hand, because chunk() writes the body's real size. The NaN is sample 2 of a
    // stereo file, hence frame 2 / 2 = 1, counted from 0.
    const Case cases[] = {
        {"an empty file", {}, "not a WAV file"},
        {"text", text("this is not a recording at all"), "not a WAV file"},
        {"a RIFF file of another form", text("RIFF") + le32(4) + text("AVI "), "not a WAV file"},
        {"no fmt chunk", riff(chunk("data", frames)), "no fmt chunk"},
        {"no data chunk", riff(fmt), "no data chunk"},
        {"a data chunk that runs past the end", riff(fmt + text("data") + le32(1000) + frames),
         "truncated: the data chunk holds 1000 bytes, but only 8 follow"},
        {"a data chunk that ends inside a frame", riff(fmt + chunk("data", {1, 0, 2, 0, 3, 0})),
         "ends inside a frame"},
        {"a chunk cut short before the data", riff(fmt + text("LIST") + le32(500) + text("INFO")), "truncated"},
        {"three channels", riff(fmtChunk(pcm16, 3, RATE_HZ) + chunk("data", Bytes(12, 0))),
         "3 channels: the recording must be mono or stereo"},
        {"six channels", riff(fmtChunk(pcm16, 6, RATE_HZ) + chunk("data", Bytes(12, 0))), "must be mono or stereo"},
        {"a mono data chunk that ends inside a sample", riff(fmtChunk(pcm16, 1, RATE_HZ) + chunk("data", {1, 0, 2})),
         "ends inside a frame (3 bytes, frames of 2)"},
        {"8-bit PCM", riff(fmtChunk({PCM, 8}, STEREO, RATE_HZ) + chunk("data", frames)), "8-bit integer samples"},
        {"64-bit float", riff(fmtChunk({IEEE_FLOAT, 64}, STEREO, RATE_HZ) + chunk("data", Bytes(16, 0))),
         "64-bit float samples"},
        {"ADPCM", riff(fmtWith(0, le16(2)) + chunk("data", frames)), "format tag 2"},
        {"an extensible sub-format that is not a format tag", riff(badGuid + chunk("data", frames)), "sub-format"},
        {"more valid bits than the container holds",
         riff(fmtChunk({PCM, 16, true, 24}, STEREO, RATE_HZ) + chunk("data", frames)), "24 valid bits in 16-bit"},
        {"a block size that does not fit the samples", riff(fmtWith(12, le16(3)) + chunk("data", frames)),
         "a block of 3 bytes"},
        {"a rate of 0 Hz", riff(fmtWith(4, le32(0)) + chunk("data", frames)), "0 Hz"},
        {"a fmt chunk too short", riff(chunk("fmt ", Bytes(14, 0)) + chunk("data", frames)), "fewer than the 16"},
        {"a float sample that is not a number",
         wavFile(std::vector<float>{0.5f, 0.5f, nan, 0.0f}, {IEEE_FLOAT, 32}, RATE_HZ), "at frame 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readWav(c.file);
        const std::string* error = std::get_if<std::string>(&read);
        // Ends the whole test on a file that was accepted, as the lines below dereference the
        // pointer.
        ASSERT_NE(error, nullptr) << "read as a recording";
        // The reason need only occur somewhere in the message, so the rows can quote just the part
        // that tells one refusal from another.
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
        EXPECT_EQ(error->find('\n'), std::string::npos) << *error;
    }
}

} // namespace
} // namespace sonivex::analyse::test
