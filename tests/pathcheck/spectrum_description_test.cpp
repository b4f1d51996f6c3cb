// What a screen reader is told of the spectra: the peaks of each at their
// own frequencies and levels, the peaks heard that were not written (a
// resampler's images, a distortion's products, another program's tone), and
// nothing the spectra do not show.
#include "pathcheck/spectrum_description.h"

#include "case_names.h"
#include "recordings.h"
#include "synthetic_spectra.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace sonivex::pathcheck::test {
namespace {

// Synthetic spectra: 100 Hz bins up to 22,000 Hz over a -120 dBFS floor.
constexpr double BIN_HZ = 100.0;
// One more than 22,000 / 100, because bin 0 stands at 0 Hz. A tone's bin number times 100 is its
// frequency, so bin 30 is 3,000 Hz.
constexpr std::size_t BINS = 221;
constexpr double FLOOR_DBFS = -120.0;
constexpr std::size_t BIN_1000_HZ = 10;
// The bar's setting as a gain in dB, added to levels in the synthetic cases and passed to
// volumeOfDb in the computed one.
constexpr double BAR_40_DB = -40.0;

// One and a half seconds of signal, 66,150 frames at 44,100 Hz, for the cases that compute their
// spectra from samples.
constexpr std::size_t FRAMES = 3 * synth::SAMPLE_RATE_HZ / 2;

// Builds heard spectra too, despite its name: the cases below use it for both halves of a pair
// whenever the two share the same bins.
Spectrum written(const std::vector<Tone>& tones, double floorDbfs = FLOOR_DBFS)
{
    return spectrumOf(BIN_HZ, BINS, floorDbfs, tones);
}

// A floor rippling by 3 dB from bin to bin, as averaged noise does.
Spectrum rippling()
{
    constexpr double RIPPLE_DB = 3.0;
    Spectrum s = written({}, -90.0);
    // Even bins rise to -87 dBFS and odd ones stay at -90, so every second bin is a local maximum
    // that must still not count as a peak.
    for (std::size_t k = 0; k < s.levelDbfs.size(); k += 2)
        s.levelDbfs[k] += RIPPLE_DB;
    return s;
}

// Each sample plus a share of its square: a second-order distortion, whose
// products of two tones lie at their difference and sum.
std::vector<float> squaredIn(std::vector<float> samples)
{
    // Small enough to leave the tones themselves nearly as they were: a sample of 0.5 becomes
    // 0.5025.
    constexpr float SECOND_ORDER_SHARE = 0.01f;
    for (float& s : samples)
        s += SECOND_ORDER_SHARE * s * s;
    return samples;
}

// One description to check by fragments. The spectra are held as a function, so the costly
// synthesis runs inside the test that needs it and not while the list of cases is built.
struct DescriptionCase {
    std::string name;
    std::function<SpectrumPair()> spectra;
    // Handed to describeSpectra as it stands; nullopt stands for a check that has no residual to
    // report.
    std::optional<double> residualDbfs;
    // Each fragment is searched for on its own, so their order in this list is not checked and a
    // fragment may stop in the middle of a number.
    std::vector<std::string> says;
    std::vector<std::string> neverSays;
};

// Built once, on the first call, and kept for the whole run, so the reference returned stays
// valid.
const std::vector<DescriptionCase>& cases()
{
    static const std::vector<DescriptionCase> all{
        {"a tone heard at the bar's level",
         [] {
             constexpr double WRITTEN_FLOOR_DBFS = -90.0;
             // The bar lowers tone and floor alike, from -6 to -46 and from -90 to -130 dBFS. The
             // heard median still lies above the chart's -140 and is therefore given as a number.
             return SpectrumPair{written({{BIN_1000_HZ, -6.0}}, WRITTEN_FLOOR_DBFS),
                                 written({{BIN_1000_HZ, -6.0 + BAR_40_DB}}, WRITTEN_FLOOR_DBFS + BAR_40_DB)};
         },
         std::nullopt,
         {"Frequency from 20 Hz to 22,000 Hz on a logarithmic scale, level from \u2212140 to 0 dBFS.",
          "Written: one peak, 1,000 Hz at \u22126.0 dBFS; median bin level \u221290.0 dBFS.",
          "Heard: one peak, 1,000 Hz at \u221246.0 dBFS; median bin level \u2212130.0 dBFS.",
          "Heard but not written: no peak."},
         {"Residual"}},
        {"a tone heard that was not written",
         [] {
             // Only the tone in bin 30 is new. The 1,000 Hz tone is in both spectra and must not
             // be listed as unwritten.
             return SpectrumPair{written({{BIN_1000_HZ, -6.0}}), written({{BIN_1000_HZ, -6.0}, {30, -60.0}})};
         },
         std::nullopt,
         {"Heard: 2 peaks, 1,000 Hz at \u22126.0 dBFS and 3,000 Hz at \u221260.0 dBFS;",
          "Heard but not written: one peak, 3,000 Hz at \u221260.0 dBFS."},
         {"not written: one peak, 1,000 Hz"}},
        {"a tone heard that was not written, at the bar's level",
         [] {
             constexpr double WRITTEN_FLOOR_DBFS = -90.0;
             // The added tone at -100 dBFS lies below the written floor of -90 but 30 dB above the
             // heard floor of -130. It is found only if the written spectrum is not compared at
             // its own, louder level.
             return SpectrumPair{
                 written({{BIN_1000_HZ, -6.0}}, WRITTEN_FLOOR_DBFS),
                 written({{BIN_1000_HZ, -6.0 + BAR_40_DB}, {30, -100.0}}, WRITTEN_FLOOR_DBFS + BAR_40_DB)};
         },
         std::nullopt,
         {"Heard but not written: one peak, 3,000 Hz at \u2212100.0 dBFS."},
         {}},
        {"an image above the written Nyquist frequency",
         [] {
             // With 241 bins the heard spectrum reaches 24,000 Hz. Bin 230 lies past the last
             // written bin, 220, so there is no written level to hold it against and it must still
             // be reported.
             return SpectrumPair{written({{BIN_1000_HZ, -6.0}}),
                                 spectrumOf(BIN_HZ, 241, FLOOR_DBFS, {{BIN_1000_HZ, -6.0}, {230, -70.0}})};
         },
         std::nullopt,
         {"Frequency from 20 Hz to 24,000 Hz", "Heard but not written: one peak, 23,000 Hz at \u221270.0 dBFS."},
         {}},
        {"the written tone over a far quieter heard floor",
         [] { return SpectrumPair{written({{BIN_1000_HZ, -6.0}}), written({{BIN_1000_HZ, -6.0}}, -180.0)}; },
         std::nullopt,
         {"Heard but not written: no peak.", "most bins lie below the chart's floor of \u2212140 dBFS."},
         {"median bin level \u2212180"}},
        {"a floor's ripple",
         [] { return SpectrumPair{rippling(), rippling()}; },
         std::nullopt,
         {"Written: no peak stands out; median bin level \u2212", "Heard: no peak stands out;",
          "Heard but not written: no peak."},
         {"peaks,", "one peak"}},
        {"more peaks than are named",
         [] {
             // Five tones from 500 to 4,500 Hz, each 10 dB weaker than the one before. The count
             // gives all five, but only the three strongest are named.
             const Spectrum s = written({{5, -10.0}, {15, -20.0}, {25, -30.0}, {35, -40.0}, {45, -50.0}});
             return SpectrumPair{s, s};
         },
         std::nullopt,
         {"Written: 5 peaks, the strongest 500 Hz at \u221210.0 dBFS, 1,500 Hz at \u221220.0 dBFS and 2,500 Hz "
          "at \u221230.0 dBFS;"},
         {"3,500 Hz", "4,500 Hz"}},
        {"more peaks heard that were not written than are named",
         [] {
             // Six added tones, of which four are named: the list of unwritten peaks is allowed
             // one name more than the lists of written and heard ones.
             return SpectrumPair{written({{BIN_1000_HZ, -6.0}}),
                                 written({{BIN_1000_HZ, -6.0},
                                          {40, -50.0},
                                          {50, -60.0},
                                          {60, -70.0},
                                          {70, -80.0},
                                          {80, -90.0},
                                          {90, -95.0}})};
         },
         std::nullopt,
         {"Heard but not written: 6 peaks, the strongest 4,000 Hz at \u221250.0 dBFS, 5,000 Hz at \u221260.0 dBFS, "
          "6,000 Hz at \u221270.0 dBFS and 7,000 Hz at \u221280.0 dBFS."},
         {"8,000 Hz", "9,000 Hz"}},
        {"nothing heard",
         [] {
             // Every heard bin is at minus infinity. The description then stops at there being no
             // sound and makes no statement about unwritten peaks.
             return SpectrumPair{written({{BIN_1000_HZ, -6.0}}),
                                 written({}, -std::numeric_limits<double>::infinity())};
         },
         std::nullopt,
         {"Heard: no sound."},
         {"not written", "Heard: one peak"}},
        {"a residual",
         [] { return SpectrumPair{written({{BIN_1000_HZ, -6.0}}), written({{BIN_1000_HZ, -6.0}})}; },
         -62.34,
         {"Residual, what the recording holds beyond the written signal: \u221262.3 dBFS RMS, the dashed line."},
         {}},
        {"the two tones of a 4 to 1 IMD signal between bins",
         [] {
             // Tones in the ratio 4 to 1 with shares of 0.8 and 0.2 lie at -1.9 and -14.0 dBFS,
             // and 40 dB lower when heard. The expected written text breaks off before its third
             // peak, which is left open, while the heard text must name exactly two.
             const std::vector<Frame> w = writtenFrames(synth::Signal::Imd60_7000, FRAMES);
             return spectraOf(w, scaledByPulseAudio(w, linearOf(volumeOfDb(BAR_40_DB))), synth::SAMPLE_RATE_HZ);
         },
         std::nullopt,
         {"Written: ", "peaks, the strongest 60 Hz at \u22121.9 dBFS, 7,000 Hz at \u221214.0 dBFS and ",
          "Heard: 2 peaks, 60 Hz at \u221241.9 dBFS and 7,000 Hz at \u221254.0 dBFS;",
          "Heard but not written: no peak."},
         {}},
        {"a sine resampled to 48 kHz by linear interpolation",
         [] {
             const std::vector<Frame> w = writtenFrames(synth::Signal::Sine1050, FRAMES);
             constexpr std::uint32_t RATE_HZ = 48'000;
             // The rate passed is that of the recording, which is why the frequency axis reaches
             // 24,000 Hz. Images at 43,050 and 45,150 Hz fold to 4,950 and 2,850 Hz, the first
             // being the stronger.
             return spectraOf(w, resampled(heard(w), RATE_HZ), RATE_HZ);
         },
         std::nullopt,
         // The written signal's images around 44,100 Hz fold back below
         // 48,000 - 44,100 + 1,050 Hz.
         {"Frequency from 20 Hz to 24,000 Hz", "Heard but not written: ", "peaks, the strongest 4,950 Hz at ",
          ", 2,850 Hz at "},
         {"not written: one peak, 1,050 Hz"}},
        {"a second-order distortion of the 5 and 6 kHz IMD signal",
         [] {
             const std::vector<Frame> w = writtenFrames(synth::Signal::Imd5000_6000, FRAMES);
             // Squaring tones of 5,000 and 6,000 Hz gives their difference, 1,000 Hz, their sum,
             // 11,000 Hz, and the doubles, 10,000 and 12,000 Hz. The fragments leave levels and
             // order open.
             return spectraOf(w, squaredIn(heard(w)), synth::SAMPLE_RATE_HZ);
         },
         std::nullopt,
         {"Heard but not written: ", "1,000 Hz at ", "11,000 Hz at ", "10,000 Hz at ", "12,000 Hz at "},
         {"not written: one peak"}},
        {"another program's tone over the noise",
         [] {
             const std::vector<Frame> w = writtenFrames(synth::Signal::Noise, FRAMES);
             std::vector<float> h = heard(w);
             // A sine's RMS lies 3 dB below the level of its bin, and the
             // full-scale noise spreads some -36 dBFS over each bin.
             mixIn(h, heard(writtenFrames(synth::Signal::Sine1050, FRAMES)), -10.0);
             // Mixed in at -10 dBFS RMS, the sine shows at -7.0 in its bin, some 29 dB above the
             // noise. The residual below is the RMS figure, so the two numbers differ by those 3
             // dB.
             return spectraOf(w, h, synth::SAMPLE_RATE_HZ);
         },
         -10.0,
         {"Written: no peak stands out; median bin level \u221236.", "Heard: one peak, 1,050 Hz at \u22127.0 dBFS;",
          "Heard but not written: one peak, 1,050 Hz at \u22127.0 dBFS.", "\u221210.0 dBFS RMS"},
         {}},
        {"another program's noise under the sine",
         [] {
             const std::vector<Frame> w = writtenFrames(synth::Signal::Sine1050, FRAMES);
             std::vector<float> h = heard(w);
             // Added noise lifts the floor between the sine's bin and the rest of the chart
             // without forming a peak, so nothing may be named as unwritten. The residual is
             // passed, but no fragment here checks its sentence.
             mixIn(h, heard(writtenFrames(synth::Signal::Noise, FRAMES)), -60.0);
             return spectraOf(w, h, synth::SAMPLE_RATE_HZ);
         },
         -60.0,
         {"Heard: one peak, 1,050 Hz at 0.0 dBFS; median bin level \u221291.", "Heard but not written: no peak."},
         {}},
    };
    return all;
}

class Description : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(Description, NamesWhatTheSpectraShowAndNothingMore)
{
    // The spectra are computed here, once for each case, and both lists are then held against the
    // same text.
    const std::string words = describeSpectra(GetParam().spectra(), GetParam().residualDbfs);
    for (const std::string& s : GetParam().says)
        EXPECT_NE(words.find(s), std::string::npos) << "missing: " << s << "\nin: " << words;
    // Guards against claims the spectra do not bear out, such as naming the written tone among the
    // unwritten peaks.
    for (const std::string& s : GetParam().neverSays)
        EXPECT_EQ(words.find(s), std::string::npos) << "should not say: " << s << "\nin: " << words;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const DescriptionCase& c, std::ostream* os)
{
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores in a test name and needs each to be
// unique, so the free-text names go through caseName and must stay distinct.
INSTANTIATE_TEST_SUITE_P(Chart, Description, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

} // namespace
} // namespace sonivex::pathcheck::test
