// How every figure of the program's words is written: thousands grouped,
// the typographic minus, no sign on what rounds to zero, and its unit.
#include "units/figures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace sonivex::units::test {
namespace {

// Both sides are owned strings, so a row can hold the result of any formatter, whatever arguments
// that one takes.
struct FigureCase {
    std::string written;
    std::string expected;
};

TEST(Figures, GroupThousandsSignOnlyWhatDoesNotRoundToZeroAndCarryTheirUnits)
{
    // A std::string, so that the rows can join it to a literal with +.
    const std::string minus(MINUS);
    // The formatters run while this table is built, before any comparison. Rounding comes before
    // sign and grouping: to one decimal -0.04 gives "0.0" but -0.06 keeps its minus as 0.1, and
    // 6,999.6 Hz becomes 7,000. 512 frames at 44,100 Hz last 0.01161 s, hence "11.6 ms".
    const FigureCase cases[] = {
        {withThousands(0), "0"},
        {withThousands(999), "999"},
        {withThousands(1'000), "1,000"},
        {withThousands(1'002'003), "1,002,003"},
        {signedFigure(-40.0, 2), minus + "40.00"},
        {signedFigure(3.0, 1), "3.0"},
        {signedFigure(-0.04, 1), "0.0"},
        {dbChangeText(0.04, 1), "0.0 dB"},
        {signedFigure(-0.06, 1), minus + "0.1"},
        {figure(2.0 / 3.0, 2), "0.67"},
        {dbText(-18.0618, 2), minus + "18.06 dB"},
        {dbChangeText(0.5, 2), "+0.50 dB"},
        {dbChangeText(-0.5, 2), minus + "0.50 dB"},
        {dbfsText(-140.0, 0), minus + "140 dBFS"},
        {rmsDbfsText(-20.04, 1), minus + "20.0 dBFS RMS"},
        {rmsDbfsText(-std::numeric_limits<double>::infinity(), 1), "digital silence"},
        {percentText(0.5, 0), "50 %"},
        {percentText(0.1234, 1), "12.3 %"},
        {secondsText(3.5, 1), "3.5 s"},
        {millisecondsText(512.0 / 44'100.0, 1), "11.6 ms"},
        {hertzText(44'100.0), "44,100 Hz"},
        {hertzText(6'999.6), "7,000 Hz"},
        {framesText(1), "1 frame"},
        {framesText(1'024), "1,024 frames"},
        {framesText(0), "0 frames"},
    };
    // EXPECT rather than ASSERT, so one wrong figure does not hide the rows after it.
    for (const FigureCase& c : cases)
        EXPECT_EQ(c.written, c.expected);
}

} // namespace
} // namespace sonivex::units::test
