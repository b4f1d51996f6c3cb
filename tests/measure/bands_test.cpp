// The scales figures are read on: the A weighting at IEC 61672-1's table
// of frequencies (its values given to 0.1 dB), and the third-octave bands
// of IEC 61260-1 from 20 Hz to 20 kHz, each meeting the next.
#include "measure/bands.h"
#include "units/decibels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonivex::measure {
namespace {

struct Weighting {
    double nominalHz;
    double db;
};

TEST(AWeighting, MatchesTheStandardsTableAtTheBandCentres)
{
    // IEC 61672-1, table 3, A weighting.
    constexpr Weighting TABLE[] = {{20, -50.5}, {31.5, -39.4}, {63, -26.2}, {100, -19.1}, {125, -16.1},
                                   {250, -8.6},  {500, -3.2},   {1000, 0.0},  {2000, 1.2},  {4000, 1.0},
                                   {8000, -1.1}, {10000, -2.5}, {16000, -6.6}, {20000, -9.3}};
    for (const Weighting& w : TABLE) {
        const Band* band = nullptr;
        for (const Band& b : thirdOctaves())
            if (b.nominalHz == w.nominalHz)
                band = &b;
        ASSERT_NE(band, nullptr) << w.nominalHz;
        EXPECT_NEAR(units::amplitudeDb(aWeighting(band->centreHz)), w.db, 0.05 + 1e-9) << w.nominalHz << " Hz";
    }
}

TEST(ThirdOctaves, SpanTheAudioBandEachMeetingTheNext)
{
    const auto& bands = thirdOctaves();
    EXPECT_NEAR(bands.front().centreHz, 19.953, 0.001);
    EXPECT_NEAR(bands[17].centreHz, 1000.0, 1e-9);
    EXPECT_NEAR(bands.back().centreHz, 19'952.6, 0.1);
    for (std::size_t b = 0; b + 1 < bands.size(); ++b)
        EXPECT_NEAR(bands[b].highHz, bands[b + 1].lowHz, 1e-9 * bands[b].highHz);
}

} // namespace
} // namespace sonivex::measure
