// The --seconds argument, turned into a whole number of frames exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace sonivex::render {

// Longest render accepted, in seconds: a day.
inline constexpr std::uint64_t MAX_SECONDS = 24 * 60 * 60;
// More decimals than this are refused rather than silently dropped.
inline constexpr std::size_t MAX_DECIMALS = 18;

// floor(seconds * 44100) for a plain decimal such as "600", "2.5" or ".25",
// computed on the digits (no binary rounding: "0.3" gives 13,230 frames).
// On bad input, the reason as text.
std::variant<std::uint64_t, std::string> framesForSeconds(std::string_view text);

} // namespace sonivex::render
