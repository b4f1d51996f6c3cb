/*
 * Finds a run of written stereo frames in a recording by comparing samples outward from a hint,
 * and turns raw bytes into the samples it compares.
 */
#include "frame_match.h"

#include <algorithm>

namespace sonivex::audio::testing {

namespace {

constexpr std::size_t CHANNELS = 2;

} // namespace

std::optional<std::size_t> locateFrame(const std::vector<std::int16_t>& recorded,
                                       const std::vector<std::int16_t>& written, std::size_t writtenFrame,
                                       std::size_t hint, std::size_t reach)
{
    constexpr std::size_t PATTERN_FRAMES = 64;
    const std::size_t recordedFrames = recorded.size() / CHANNELS;
    // Too few written frames left for a full pattern means no answer, and keeps the iterators
    // below in bounds.
    if ((writtenFrame + PATTERN_FRAMES) * CHANNELS > written.size())
        return std::nullopt;
    const auto pattern = written.begin() + writtenFrame * CHANNELS;
    if (std::all_of(pattern, pattern + PATTERN_FRAMES * CHANNELS, [](std::int16_t v) { return v == 0; }))
        return std::nullopt;
    auto matchesAt = [&](std::size_t r) {
        return r + PATTERN_FRAMES <= recordedFrames &&
               std::equal(pattern, pattern + PATTERN_FRAMES * CHANNELS, recorded.begin() + r * CHANNELS);
    };
    // Nearest place first, the later one on a tie: a hint of 1000 tries 1000, 1001, 999, 1002.
    for (std::size_t d = 0; d <= reach; ++d) {
        if (matchesAt(hint + d))
            return hint + d;
        // Without d <= hint the unsigned subtraction would wrap round below frame 0.
        if (d > 0 && d <= hint && matchesAt(hint - d))
            return hint - d;
    }
    return std::nullopt;
}

std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

} // namespace sonivex::audio::testing
