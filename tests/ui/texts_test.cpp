// Every fixed text the window shows, and which state or report shows it,
// against the texts typed out once more here exactly as the user is to see
// them: a lost double space or line break fails.
#include "ui/application_title.h"
#include "ui/window_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sonivex::ui {
namespace {

using audio::CheckNotice;
using audio::StreamFailure;

// One row pairs a text the program hands out with the same text typed by hand. The views own
// nothing, so the characters they point at must outlive the tests; string literals do.
struct TextRow {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // nothing but letters, digits and underscores, as GoogleTest demands of generated names.
    const char* name;
    std::string_view shown;
    std::string_view typed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TextRow's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo(const TextRow& row, std::ostream* os)
{
    *os << row.name;
}

// One unbroken line each, so a stray space shows.
const TextRow TEXTS[] = {
    {"Info", INFO_TEXT,
     "SONIVEX.EXE, using the sound card, generates 7 audio test signals in a R/L Channel format.\n\nWhite Noise, 441 kHz Square Wave, 1050 kHz at 0 deg, 1050 kHz at 180 deg, IMD 60/7kHz at 4:1, IMD 5/6kHz at 1:1, and IMD 9/10kHz at 1:1\n\nThese are designed for Goldern-Ear testing of audio equipment and systems.  Definitive testing requires standard test equipment and measurement methods.  QVZ  6/16/99\n"},
    {"TestOn", testCaption(true), "&Test_ON"},
    {"TestOff", testCaption(false), "&Test_OFF"},
    {"HandleNotNull", failureText(StreamFailure::HandleNotNull), "hWaveOut not NULL!"},
    {"NoMemory", failureText(StreamFailure::NoMemory), "Memory Allocation Error!"},
    {"DeviceError", failureText(StreamFailure::DeviceError), "Wave Audio Device Error!"},
    {"NoDevice", noticeText(CheckNotice::NoDevice), "No Wave Audio Device!"},
    {"FormatNotice", noticeText(CheckNotice::FormatNotice),
     "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo.  The Audio Properties Panel will display Next for Setting the Wave Format: \n\nSELECT 'Format' = PCM\nSELECT 'Attributes' = 44,100 Hz, 16 Bit, Stereo.\n\nThen CLICK 'OK'... QVZ  6/16/99\n"},
    {"WaveFormatNotice", noticeText(CheckNotice::WaveFormatNotice),
     "SONIVEX.EXE requires a Wave Format of 44,100 Hz, 16 Bit, Stereo.  The Audio Properties Panel will display Next for Setting the WaveAudio Format: \n\nSELECT 'Format' = PCM\nSELECT 'Attributes' = 44,100 Hz, 16 Bit, Stereo.\n\nThen CLICK 'OK'...  QVZ  6/16/99\n"},
    {"FormatError", noticeText(CheckNotice::FormatError), "Error Setting Audio Format!"},
    {"ChooserTitle", FORMAT_CHOOSER_TITLE, "Set WaveAudio Format to PCM 44,100 16 Bit Stereo"},
    {"ApplicationTitle", APP_TITLE, "Sonivex..."},
};

class WindowTexts : public ::testing::TestWithParam<TextRow> {};

TEST_P(WindowTexts, AreShownExactlyAsGiven)
{
    // Length counts as well as the characters, so a lost final line break in Info fails too.
    EXPECT_EQ(std::string(GetParam().shown), std::string(GetParam().typed));
}

// Turns each row into a test of its own, so one wrong text does not hide another; the row "Info"
// runs as All/WindowTexts.AreShownExactlyAsGiven/Info.
INSTANTIATE_TEST_SUITE_P(All, WindowTexts, ::testing::ValuesIn(TEXTS),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonivex::ui
