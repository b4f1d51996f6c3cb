// The texts the window shows, exactly as shown, and which of them answers
// each state and report of the stream and the device check.
#pragma once

#include "audio/device_check.h"
#include "audio/stream.h"

#include <string_view>

namespace sonivex::ui {

inline constexpr std::string_view TEST_ON_CAPTION = "&Test_ON";
inline constexpr std::string_view TEST_OFF_CAPTION = "&Test_OFF";

inline constexpr std::string_view MSG_HANDLE_NOT_NULL = "hWaveOut not NULL!";
inline constexpr std::string_view MSG_NO_MEMORY = "Memory Allocation Error!";
inline constexpr std::string_view MSG_DEVICE_ERROR = "Wave Audio Device Error!";

inline constexpr std::string_view MSG_NO_DEVICE = "No Wave Audio Device!";
inline constexpr std::string_view MSG_FORMAT_ERROR = "Error Setting Audio Format!";
inline constexpr std::string_view MSG_FORMAT_NOTICE =
    "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo.  The Audio Properties Panel will display Next "
    "for Setting the Wave Format: \n\nSELECT 'Format' = PCM\nSELECT 'Attributes' = 44,100 Hz, 16 Bit, Stereo.\n\nThen "
    "CLICK 'OK'... QVZ  6/16/99\n";
inline constexpr std::string_view MSG_WAVEAUDIO_NOTICE =
    "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo.  The Audio Properties Panel will display Next "
    "for Setting the WaveAudio Format: \n\nSELECT 'Format' = PCM\nSELECT 'Attributes' = 44,100 Hz, 16 Bit, "
    "Stereo.\n\nThen CLICK 'OK'...  QVZ  6/16/99\n";
// A literal, so its view ends in the terminating zero the chooser's record needs.
inline constexpr std::string_view FORMAT_CHOOSER_TITLE = "Set WaveAudio Format to PCM 44,100 16 Bit Stereo";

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

// btn_noiseOnOff's caption for TestOn.
std::string_view testCaption(bool testOn);
// The box for a start the stream abandoned.
std::string_view failureText(audio::StreamFailure failure);
// The box for what the device check tells the user.
std::string_view noticeText(audio::CheckNotice notice);

} // namespace sonivex::ui
