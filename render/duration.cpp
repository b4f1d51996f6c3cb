/*
 * Parses a decimal number of seconds into frames with integer arithmetic only. The text is split
 * at the point, both halves are checked for digits and length, and only then converted, so the
 * checks must stay ahead of the loops they protect from overflow.
 */
#include "render/duration.h"

#include "synth/synth.h"

#include <algorithm>
#include <cctype>

namespace sonivex::render {

namespace {

// 10^18 * 44100 needs more than 64 bits.
__extension__ using Wide = unsigned __int128;

bool isDigit(char c)
{
    // isdigit is undefined for negative values, which a plain char can hold.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), isDigit);
}

} // namespace

std::variant<std::uint64_t, std::string> framesForSeconds(std::string_view text)
{
    const std::string quoted = std::string(1, '\'').append(text).append(1, '\'');
    if (text.empty())
        return std::string("--seconds needs a value");
    if (text.front() == '-')
        return "--seconds must be positive, got " + quoted;
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // "5." and ".25" pass, "." does not; a second point fails as a non-digit among the decimals.
    if (!allDigits(whole) || !allDigits(decimals) || (whole.empty() && decimals.empty()))
        return "--seconds must be a decimal number of seconds such as 600 or 2.5, got " + quoted;
    if (decimals.size() > MAX_DECIMALS)
        return "--seconds takes at most " + std::to_string(MAX_DECIMALS) + " decimals, got " + quoted;

    // For all zeros the search returns npos, which the minimum turns into an empty view and so 0
    // seconds.
    const std::string_view significant = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    if (significant.size() > std::to_string(MAX_SECONDS).size())
        return "--seconds must be at most " + std::to_string(MAX_SECONDS) + " (24 h), got " + quoted;
    std::uint64_t seconds = 0;
    for (char c : significant)
        seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');

    // The fraction as an integer over 10^decimals.
    Wide fraction = 0;
    Wide scale = 1;
    for (char c : decimals) {
        fraction = fraction * 10 + static_cast<unsigned>(c - '0');
        scale *= 10;
    }
    // "86400.0" is accepted, "86400.5" is not.
    const bool over = seconds > MAX_SECONDS || (seconds == MAX_SECONDS && fraction != 0);
    if (over)
        return "--seconds must be at most " + std::to_string(MAX_SECONDS) + " (24 h), got " + quoted;
    if (seconds == 0 && fraction == 0)
        return "--seconds must be more than zero, got " + quoted;

    // Multiplying before dividing keeps the result exact: "0.3" gives 3 * 44100 / 10 = 13230.
    // Whole seconds give whole frames, so cutting the fraction's part rounds the entire sum down.
    const std::uint64_t frames = seconds * synth::SAMPLE_RATE_HZ
        + static_cast<std::uint64_t>(fraction * synth::SAMPLE_RATE_HZ / scale);
    if (frames == 0)
        return "--seconds " + std::string(text) + " is shorter than one frame (1/44100 s)";
    return frames;
}

} // namespace sonivex::render
