// Figures as the path check's words write them: thousands grouped with
// commas, and the typographic minus, which a screen reader reads as
// "minus". Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonivex::pathcheck {

// U+2212, the minus sign.
inline constexpr std::string_view MINUS = "\u2212";

// 1234567 as "1,234,567".
std::string withThousands(std::size_t n);

// `v` with `decimals` places and the typographic minus, a plus too where
// asked; a value that rounds to zero shows no sign.
std::string signedFigure(double v, int decimals, bool plus = false);

} // namespace sonivex::pathcheck
