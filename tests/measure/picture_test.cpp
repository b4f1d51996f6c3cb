// The pictures of a measurement and their words, on recordings through
// changes with a known answer: the harmonic a polynomial makes stands
// tallest and is named first; the SMPTE sidebands are marked where d2 says
// they are; a peaking filter's band is the noise's highest; a low-pass
// bends the square's top harmonics down; an exact recording leaves no
// residual, only the stimulus's own floor. Levels that cannot be drawn lie
// on the axis's low end, and a recording not measured has no picture.
#include "fixture.h"
#include "known_changes.h"

#include "measure/bands.h"
#include "measure/measurement_picture.h"
#include "units/decibels.h"
#include "units/figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sonivex::measure::test {
namespace {

using synth::Signal;

// Returns a pointer into `p`, valid only as long as that picture lives, or null when no series has
// the name. Tests use the null to assert that a series is absent.
const PictureSeries* seriesNamed(const Picture& p, const std::string& name)
{
    const auto it = std::find_if(p.series.begin(), p.series.end(), [&](const PictureSeries& s) { return s.name == name; });
    return it == p.series.end() ? nullptr : &*it;
}

// The identity loses nothing: a 16-bit sample over 32768 fits in a float's 24-bit significand, so
// the recording equals the written frames exactly.
std::vector<float> exact(std::span<const Frame> frames)
{
    return eachSample(frames, [](double x) { return x; });
}

// One signal, the change applied to it and what its picture has to show. `record` is a plain
// function pointer, so the lambdas in the table cannot capture and get the signal as their
// argument. The series listed have to be present, but a picture may hold others as well.
struct PictureCase {
    const char* name;
    Signal signal;
    std::vector<float> (*record)(Signal);
    const char* title;
    std::vector<std::string> series;
    // Words the description must hold, in this order.
    std::vector<std::string> words;
};

// gtest finds this through the type's namespace and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SignalsPicture : public ::testing::TestWithParam<PictureCase> {};

// Each signal's own picture: its title, its series, and the words that say
// what the known change did.
TEST_P(SignalsPicture, ShowsTheSignalsOwnFiguresAndSaysWhatTheChangeDid)
{
    const PictureCase& c = GetParam();
    const Measurement m = measured(c.signal, c.record(c.signal));
    // Stops here on any other outcome, since a recording that was not measured has no pictures and
    // front() below needs one.
    ASSERT_EQ(m.outcome, Outcome::Measured);
    const std::vector<Picture> pictures = picturesOf(m);
    // The signal's own picture comes first and the null residual last; the tests below rely on
    // that order through front() and back().
    ASSERT_EQ(pictures.size(), 2u);
    const Picture& p = pictures.front();
    EXPECT_EQ(p.title, c.title);
    for (const std::string& name : c.series) {
        const PictureSeries* s = seriesNamed(p, name);
        // Ends the test on a missing series, as the lines below read through the pointer.
        ASSERT_NE(s, nullptr) << name;
        EXPECT_FALSE(s->points.empty()) << name;
        for (const PicturePoint& pt : s->points) {
            EXPECT_GE(pt.x, p.x.low) << name;
            EXPECT_LE(pt.x, p.x.high) << name;
            // A series is held to the axis it is drawn against; the right axis is optional and is
            // read only for a series that is not on the left scale.
            const PictureAxis& y = s->scale == Scale::Left ? p.y : *p.yRight;
            EXPECT_GE(pt.y, y.low) << name << " at " << pt.x;
            EXPECT_LE(pt.y, y.high) << name << " at " << pt.x;
        }
    }
    // Each search starts after the previous hit, so the words have to appear in the listed order,
    // and a phrase under "Right:" cannot be satisfied by the left channel's text. A missing phrase
    // leaves the position where it was, so the ones after it are still checked.
    std::size_t from = 0;
    for (const std::string& w : c.words) {
        const std::size_t at = p.description.find(w, from);
        EXPECT_NE(at, std::string::npos) << "\"" << w << "\" after " << from << " in: " << p.description;
        if (at != std::string::npos)
            from = at + w.size();
    }
}

// The expected words follow from the arithmetic of each change. On a full-scale sine 0.01 x^3
// makes an H3 of 0.01 / 4 and no H2, while 0.01 x^2 makes an H2 of 0.01 / 2 and no H3. Around
// 7,000 Hz the 60 Hz tone puts sidebands at 60 and 120 Hz on either side. For 8,000 and 9,000 Hz
// the products are 9,000 - 8,000 = 1,000, 2 * 8,000 - 9,000 = 7,000 and 2 * 9,000 - 8,000 =
// 10,000. The square's top harmonic is 49 * 441 = 21,609 Hz, the last odd one below 22,050 Hz.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalsPicture,
    ::testing::Values(
        PictureCase{"TheToneBentByACubeHasH3Tallest", Signal::Sine1050,
                    [](Signal s) { return bent(recordedOf(s), 0.0, 0.01); }, "Harmonics of the 1,050 Hz tone",
                    {"Left", "Right"},
                    {"Bars of the harmonics H2 to H20 of the 1,050 Hz tone", "Left: strongest H3 at", "Right: strongest H3 at"}},
        PictureCase{"TheAntiphaseToneBentByASquareHasH2Tallest", Signal::Sine1050Antiphase,
                    [](Signal s) { return bent(recordedOf(s), 0.01, 0.0); }, "Harmonics of the 1,050 Hz tone",
                    {"Left", "Right"}, {"Left: strongest H2 at", "Right: strongest H2 at"}},
        PictureCase{"TheSmptePairMarksItsSidebands", Signal::Imd60_7000,
                    [](Signal s) { return bent(recordedOf(s), 0.01, 0.0); }, "Sidebands around the 7,000 Hz tone",
                    {"Left spectrum", "Right spectrum", "the tone", "second order (f2 \u00B1 f1)",
                     "third order (f2 \u00B1 2 f1)"},
                    {"from 6,820 Hz to 7,180 Hz", "Left: the tone at 7,000 Hz", "second order (f2 \u00B1 f1) at 6,940 Hz",
                     "and 7,060 Hz", "third order (f2 \u00B1 2 f1) at 6,880 Hz", "and 7,120 Hz", "Right: the tone at 7,000 Hz"}},
        PictureCase{"TheTwinTonesMarkTheirDifferenceProducts", Signal::Imd8000_9000,
                    [](Signal s) { return bent(recordedOf(s), 0.01, 0.01); },
                    "Difference-frequency products of 8,000 Hz and 9,000 Hz",
                    {"Left spectrum", "Right spectrum", "the tones", "second order (f2 \u2212 f1)"},
                    {"from 500 Hz to 11,000 Hz", "Left: the tones at 8,000 Hz", "and 9,000 Hz",
                     "second order (f2 \u2212 f1) at 1,000 Hz \u2212", "third order (2 f1 \u2212 f2, 2 f2 \u2212 f1) at 7,000 Hz",
                     "and 10,000 Hz"}},
        PictureCase{"ThePeakedNoiseIsHighestInThePeaksBand", Signal::Noise,
                    [](Signal s) { return filtered(exact(recordedOf(s)), peaking(1'000.0, 6.0, 1.0)); },
                    "Response and coherence", {"Left response", "Right response", "Left coherence", "Right coherence"},
                    {"Left: the response from", "to +", "dB at 1,000 Hz; the coherence from", "Right: the response from"}},
        PictureCase{"TheLowPassedSquareIsLowestAtItsTopHarmonic", Signal::Square441,
                    [](Signal s) { return filtered(exact(recordedOf(s)), lowPass(5'000.0, 0.7071)); },
                    "Response at the square's odd harmonics", {"Left", "Right"},
                    {"441 Hz to 21,609 Hz", "Left: lowest \u2212", "dB at 21,609 Hz, highest", "Right: lowest \u2212",
                     "dB at 21,609 Hz"}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

TEST(HarmonicsPicture, DrawsEachHarmonicsFigureAsItsBarAndNamesTheStrongestFirst)
{
    const Measurement m = measured(Signal::Sine1050, bent(recordedOf(Signal::Sine1050), 0.001, 0.01));
    // A copy, since the vector that picturesOf returns is gone at the end of this statement.
    const Picture p = picturesOf(m).front();
    ASSERT_EQ(p.series.size(), 2u);
    const ChannelTone& left = m.tone->channels[0];
    const PictureSeries& bars = p.series[0];
    EXPECT_EQ(bars.style, SeriesStyle::Bars);
    ASSERT_EQ(bars.points.size(), HARMONICS);
    for (std::size_t i = 0; i < HARMONICS; ++i) {
        EXPECT_EQ(bars.points[i].x, static_cast<double>(i + 2));
        // The list starts at H2, so index i holds H(i + 2). A level below the axis, minus infinity
        // included, is drawn at the axis's low end.
        EXPECT_EQ(bars.points[i].y, std::max(left.harmonicsDb[i].value, p.y.low)) << "H" << i + 2;
    }
    // The cube's H3 stands above the square's H2 at these sizes.
    ASSERT_GT(left.harmonicsDb[1].value, left.harmonicsDb[0].value);
    EXPECT_NE(p.description.find("Left: strongest H3 at " + units::dbText(left.harmonicsDb[1].value, 1) + ", H2 at " +
                                 units::dbText(left.harmonicsDb[0].value, 1)),
              std::string::npos)
        << p.description;
    // The axis starts on a whole step. For a negative multiple fmod returns -0.0, which compares
    // equal to 0.0.
    EXPECT_EQ(std::fmod(p.y.low, PICTURE_LEVEL_STEP_DB), 0.0);
    EXPECT_EQ(p.y.high, 0.0);
}

// The marks sit on the spectrum, and the second-order pair stands where the
// d2 figure puts it: each sideband U(f2 -+ f1) = d2 / 2 of U(f2) for a
// square law, which makes the two equal.
TEST(SidebandsPicture, MarksTheSmpteSidebandsWhereTheD2FigurePutsThem)
{
    const Measurement m = measured(Signal::Imd60_7000, bent(recordedOf(Signal::Imd60_7000), 0.01, 0.0));
    const Picture p = picturesOf(m).front();
    const PictureSeries* spectrum = seriesNamed(p, "Left spectrum");
    const PictureSeries* tone = seriesNamed(p, "the tone");
    const PictureSeries* d2 = seriesNamed(p, "second order (f2 \u00B1 f1)");
    ASSERT_TRUE(spectrum && tone && d2);
    // Looks for a spectrum point at exactly this frequency, so a mark between two points is not
    // accepted. Without such a point it returns NOT_MEASURED, which a mark with a real level
    // cannot equal.
    const auto onSpectrum = [&](double hz) {
        const auto it = std::find_if(spectrum->points.begin(), spectrum->points.end(),
                                     [&](const PicturePoint& pt) { return pt.x == hz; });
        return it == spectrum->points.end() ? NOT_MEASURED : it->y;
    };
    ASSERT_EQ(d2->points.size(), 4u); // two sidebands, two channels
    // The left channel's two sidebands come before the right's, so the first two points are
    // compared with the left spectrum.
    EXPECT_EQ(d2->points[0], (PicturePoint{6'940.0, onSpectrum(6'940.0)}));
    EXPECT_EQ(d2->points[1], (PicturePoint{7'060.0, onSpectrum(7'060.0)}));
    // With the 60 Hz tone at about 4/5 of full scale, each sideband is 0.01 * 0.8 = 0.008 of the
    // 7,000 Hz tone and d2 is their sum, 0.016. Half of it puts each mark about 41.9 dB below the
    // tone.
    const double expected = tone->points[0].y + units::amplitudeDb(m.smpte->channels[0].d2.value / 2.0);
    EXPECT_NEAR(d2->points[0].y, expected, 0.01);
    EXPECT_NEAR(d2->points[1].y, expected, 0.01);
}

TEST(ResidualPicture, AnExactRecordingLeavesNoResidualOnlyTheStimulusFloor)
{
    const Measurement m = measured(Signal::Sine1050, exact(recordedOf(Signal::Sine1050)));
    const Picture p = picturesOf(m).back();
    EXPECT_EQ(p.title, "Null residual beside the stimulus's floor");
    const PictureSeries* residual = seriesNamed(p, "Left residual");
    const PictureSeries* floor = seriesNamed(p, "Left stimulus floor");
    ASSERT_TRUE(residual && floor);
    // Each band has to lie exactly on the axis's low end, where levels too low to draw are put.
    for (const PicturePoint& pt : residual->points)
        EXPECT_EQ(pt.y, p.y.low) << pt.x;
    // The undithered tone's quantisation lands on its harmonics: 2,100 Hz
    // lies in the 2 kHz band.
    const std::size_t band2k = 20;
    // Ties the index to the band table, so a change in the table fails here and not in a puzzling
    // level below.
    ASSERT_EQ(thirdOctaves()[band2k].nominalHz, 2'000.0);
    EXPECT_GT(floor->points[band2k].y, p.y.low);
    EXPECT_NE(p.description.find("Left: no residual in any band; the stimulus floor strongest in the bands at "),
              std::string::npos)
        << p.description;
}

TEST(ResidualPicture, TheNoiseHasNoFloorOfItsOwn)
{
    // The dither is what leaves a residual to draw: it is random and follows nothing in the
    // stimulus, unlike the halved gain, which is linear.
    const Measurement m = measured(Signal::Noise, ditheredAt(recordedOf(Signal::Noise), 0.5, 7));
    const Picture p = picturesOf(m).back();
    EXPECT_EQ(seriesNamed(p, "Left stimulus floor"), nullptr);
    ASSERT_NE(seriesNamed(p, "Left residual"), nullptr);
    EXPECT_NE(p.description.find("no floor of its own: the noise is known sample for sample"), std::string::npos)
        << p.description;
    EXPECT_NE(p.description.find("Left: the residual strongest in the bands at "), std::string::npos) << p.description;
}

TEST(Pictures, AMonoRecordingIsNamedMonoAndOneNotMeasuredHasNone)
{
    std::vector<float> mono;
    for (const Frame& f : recordedOf(Signal::Sine1050))
        mono.push_back(static_cast<float>(fullScale(f.left)));
    const std::vector<Picture> pictures = picturesOf(measured(Signal::Sine1050, mono, 1));
    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(pictures.front().series.size(), 1u);
    EXPECT_EQ(pictures.front().series.front().name, "Mono");
    // The leading space requires the channel's sentence to follow earlier text in the description.
    EXPECT_NE(pictures.front().description.find(" Mono: "), std::string::npos);

    const std::vector<float> silence(2 * RECORDED_FRAMES, 0.0f);
    // Silence gives an empty list, so a caller has to check for that before taking front() or
    // back().
    EXPECT_TRUE(picturesOf(measured(Signal::Sine1050, silence)).empty());
}

} // namespace
} // namespace sonivex::measure::test
