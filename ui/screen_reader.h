// What a screen reader (through AT-SPI) is told about the window, beside
// what it shows: names and descriptions that are not captions, and the
// window's role. Nothing here changes a caption, the layout or the keyboard.
//
// Thread contract: UI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace sonivex::ui {

// The level bar is known by its label's words; its value is the attenuation.
inline constexpr std::string_view LEVEL_BAR_NAME = "OutPut Level";
inline constexpr std::string_view LEVEL_BAR_DESCRIPTION =
    "Attenuation in dB, 0 to 80, in steps of 1 dB. 0 is the loudest.";
inline constexpr std::string_view LEVEL_NUMBER_DESCRIPTION = "The attenuation the bar sets, in dB.";
// Read once, instead of the scale's numbers run together.
inline constexpr std::string_view LEVEL_SCALE_NAME = "Scale: 0 dB at the top to -80 dB at the bottom, a mark every 10 dB";
inline constexpr std::string_view TEST_BUTTON_DESCRIPTION =
    "Starts and stops the checked test signal. The name says whether it plays: Test_ON or Test_OFF.";

struct ScreenReaderControls {
    QSlider& levelBar;
    QLabel& levelLabel;  // "OutPut Level"
    QLabel& levelNumber; // the bar's position
    QLabel& levelScale;
    QPushButton& test;
};

// Names and describes the controls. The Test button keeps its caption as
// its name, so its state is read as shown.
void describeForScreenReaders(const ScreenReaderControls& c);

// The Test button's description, and while a signal plays the path report
// after it: the tooltip's words, which a reader who never hovers would not
// get otherwise. Called anew whenever the report may have changed.
void describeTestButton(QPushButton& test, const std::optional<std::string>& report);

// The main window's class as Qt names it; the accessibility factory is asked
// by class name.
inline constexpr const char* MAIN_WINDOW_CLASS = "sonivex::ui::TForm1";

// Makes the program's main window read as a frame titled with its caption
// (a plain widget reads as a "filler"). Installed once for the process.
void readMainWindowAsFrame();

} // namespace sonivex::ui
