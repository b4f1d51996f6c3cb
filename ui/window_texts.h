// The texts of the window's own boxes, exactly as shown.
#pragma once

#include <string_view>

namespace sonivex::ui {

inline constexpr std::string_view INFO_TEXT =
    "SONIVEX.EXE, using the sound card, generates 7 audio test signals in a R/L Channel format.\n\n"
    "White Noise, 441 kHz Square Wave, 1050 kHz at 0 deg, 1050 kHz at 180 deg, IMD 60/7kHz at 4:1, "
    "IMD 5/6kHz at 1:1, and IMD 9/10kHz at 1:1\n\n"
    "These are designed for Goldern-Ear testing of audio equipment and systems.  Definitive testing requires "
    "standard test equipment and measurement methods.  QVZ  6/16/99\n";

// Five lines about the program and where to turn, then the question.
inline constexpr std::string_view QUIT_TEXT =
    "Sonivex 1.0: test signals for listening tests.\n"
    "Free software for people who test with their ears.\n"
    "No warranty: check your levels before you listen.\n"
    "Questions and fault reports: the project's issue tracker.\n"
    "Thank you for testing with Sonivex.\n"
    "Ver. Date: 06/16/99\n\nQuit the Program??";

} // namespace sonivex::ui
