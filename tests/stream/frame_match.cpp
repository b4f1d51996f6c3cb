/*
 * Compares 16-bit stereo recordings with the samples that were written, working on plain vectors
 * without shared state. samplesOf turns raw bytes into samples, and matchFrames lines both sides
 * up at their first nonzero sample and reports the first frame that differs. Its result goes to
 * describeMismatch together with the same two vectors, which searches for the place where the
 * recording picks up again. locateFrame needs no earlier match: it searches around a position that
 * the caller supplies.
 */
#include "frame_match.h"

#include <algorithm>

namespace sonivex::audio::testing {

namespace {

constexpr std::size_t CHANNELS = 2;

std::optional<std::size_t> firstSound(const std::vector<std::int16_t>& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0)
            return i / CHANNELS;
    return std::nullopt;
}

std::optional<std::size_t> lastSound(const std::vector<std::int16_t>& s)
{
    // The test comes before the decrement, so index 0 is still visited and an empty vector ends
    // the loop at once.
    for (std::size_t i = s.size(); i-- > 0;)
        if (s[i] != 0)
            return i / CHANNELS;
    return std::nullopt;
}

} // namespace

FrameMatch matchFrames(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& written)
{
    FrameMatch m;
    const auto recordedFirst = firstSound(recorded);
    const auto writtenFirst = firstSound(written);
    // A recording whose sound starts earlier than the written one would need a negative offset, so
    // it counts as not found.
    if (!recordedFirst || !writtenFirst || *recordedFirst < *writtenFirst)
        return m;
    m.found = true;
    m.offset = *recordedFirst - *writtenFirst;
    // lastSound has a value here because firstSound found one. With written sound from frame 3,
    // recorded sound from 500 and the last at 999, the offset is 497 and 503 frames are compared.
    const std::size_t recordedFrames = *lastSound(recorded) + 1 - m.offset;
    const std::size_t writtenFrames = written.size() / CHANNELS;
    m.compared = recordedFrames;
    for (std::size_t f = 0; f < recordedFrames; ++f) {
        const std::size_t r = (m.offset + f) * CHANNELS;
        const std::size_t w = f * CHANNELS;
        // Sound recorded past the end of the written frames is a mismatch too; testing that first
        // keeps the index inside written.
        if (f >= writtenFrames || recorded[r] != written[w] || recorded[r + 1] != written[w + 1]) {
            m.firstMismatch = f;
            break;
        }
    }
    return m;
}

std::string describeMismatch(const std::vector<std::int16_t>& recorded, const std::vector<std::int16_t>& written,
                             const FrameMatch& m)
{
    if (!m.firstMismatch)
        return "no mismatch";
    constexpr std::size_t PROBE_FRAMES = 32;
    const std::size_t recordedFrames = recorded.size() / CHANNELS;
    const std::size_t writtenFrames = written.size() / CHANNELS;
    std::size_t r = m.offset + *m.firstMismatch;
    std::size_t silent = 0;
    for (; r < recordedFrames && recorded[r * CHANNELS] == 0 && recorded[r * CHANNELS + 1] == 0; ++r)
        ++silent;
    std::string out = std::to_string(silent) + " silent frames at written frame " + std::to_string(*m.firstMismatch);
    if (r + PROBE_FRAMES > recordedFrames)
        return out + ", then the recording ends";
    // Nearest first: a periodic signal matches at many places.
    const std::size_t from = *m.firstMismatch;
    // Both directions are tried at each distance, the later frame first; the earlier one stops at
    // frame 0 instead of wrapping.
    for (std::size_t d = 0; d <= writtenFrames; ++d) {
        for (const std::size_t w : {from + d, from - std::min(d, from)}) {
            if (w + PROBE_FRAMES > writtenFrames ||
                !std::equal(recorded.begin() + r * CHANNELS, recorded.begin() + (r + PROBE_FRAMES) * CHANNELS,
                            written.begin() + w * CHANNELS))
                continue;
            // With offset 10, a mismatch at 100 and 5 silent frames, r is 115; resuming at written
            // frame 100 gives 5, while no silence and resuming at 107 gives -7.
            const long shift = static_cast<long>(r - m.offset) - static_cast<long>(w);
            return out + ", then written frame " + std::to_string(w) + " (" + std::to_string(shift) +
                   " frames late; negative: lost)";
        }
        if (d > from && from + d >= writtenFrames)
            break;
    }
    return out + ", then nothing that was written";
}

std::optional<std::size_t> locateFrame(const std::vector<std::int16_t>& recorded,
                                       const std::vector<std::int16_t>& written, std::size_t writtenFrame,
                                       std::size_t hint, std::size_t reach)
{
    constexpr std::size_t PATTERN_FRAMES = 64;
    const std::size_t recordedFrames = recorded.size() / CHANNELS;
    if ((writtenFrame + PATTERN_FRAMES) * CHANNELS > written.size())
        return std::nullopt;
    const auto pattern = written.begin() + writtenFrame * CHANNELS;
    if (std::all_of(pattern, pattern + PATTERN_FRAMES * CHANNELS, [](std::int16_t v) { return v == 0; }))
        return std::nullopt;
    auto matchesAt = [&](std::size_t r) {
        return r + PATTERN_FRAMES <= recordedFrames &&
               std::equal(pattern, pattern + PATTERN_FRAMES * CHANNELS, recorded.begin() + r * CHANNELS);
    };
    for (std::size_t d = 0; d <= reach; ++d) {
        if (matchesAt(hint + d))
            return hint + d;
        // Distance 0 was tried above, and d <= hint keeps the unsigned subtraction from wrapping.
        if (d > 0 && d <= hint && matchesAt(hint - d))
            return hint - d;
    }
    return std::nullopt;
}

std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    // The low byte comes first: 0x34, 0x12 gives 0x1234. An odd last byte is dropped.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

} // namespace sonivex::audio::testing
