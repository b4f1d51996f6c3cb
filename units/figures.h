// Figures as the program's words write them: thousands grouped with
// commas, the typographic minus (which a screen reader reads as "minus"),
// and each with its unit. The one home of their format, so the words of the
// route, of a check, of a measurement and of the spectra write a figure
// alike.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::units {

// U+2212, the minus sign.
inline constexpr std::string_view MINUS = "\u2212";

// 1234567 as "1,234,567".
std::string withThousands(std::size_t n);

// `v` with `decimals` places, as printf's "%.*f" writes it: for figures
// that are never negative.
std::string figure(double v, int decimals);

// `v` with `decimals` places and the typographic minus; a value that rounds
// to zero shows no sign.
std::string signedFigure(double v, int decimals);

// "-40.00 dB", "+3.0 dB".
std::string dbText(double db, int decimals);
// A change of level, signed either way: "+3.00 dB", "-3.00 dB", "0.00 dB".
std::string dbChangeText(double db, int decimals);
// "-1.9 dBFS", and of an RMS level "-1.9 dBFS RMS" ("digital silence" at
// minus infinity).
std::string dbfsText(double dbfs, int decimals);
std::string rmsDbfsText(double dbfs, int decimals);
// A share of 1 as "100.0 %".
std::string percentText(double share, int decimals);
// "3.5 s" and "12.5 ms", of a time in seconds.
std::string secondsText(double seconds, int decimals);
std::string millisecondsText(double seconds, int decimals);
// To the whole hertz: "44,100 Hz".
std::string hertzText(double hz);
// "1 frame", "1,024 frames".
std::string framesText(std::size_t frames);
// Names in a sentence: "A", "A and B", "A, B and C".
std::string namesText(const std::vector<std::string>& names);

} // namespace sonivex::units
