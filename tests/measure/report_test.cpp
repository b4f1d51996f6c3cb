// What a measurement says: the flat view's keys for each signal (and none
// for a recording not measured), each key once; the words of each outcome,
// and a figure's convention named beside it.
#include "fixture.h"
#include "known_changes.h"

#include "measure/flat_view.h"
#include "measure/measurement_words.h"
#include "recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace sonivex::measure::test {
namespace {

bool hasKey(const std::vector<FlatEntry>& view, const std::string& key)
{
    return std::any_of(view.begin(), view.end(), [&](const FlatEntry& e) { return e.key == key; });
}

// The keys a signal adds to the common ones. The list is a minimum: the test does not object to
// further keys.
struct KeysOf {
    synth::Signal signal;
    std::vector<std::string> keys;
};

// Runs every signal through the same slight bend, so the differences between the views come from
// the signal and not from the change. Keys are looked up one by one, then the whole view is walked
// for duplicates.
TEST(FlatView, HoldsEachSignalsFiguresUnderTheirKeysOnce)
{
    const std::vector<std::string> common{"drift_ppm", "latency_frames", "residual_db", "stimulus_floor_db"};
    const KeysOf cases[] = {
        {synth::Signal::Sine1050,
         {"level_dbfs", "gain_db", "balance_db", "harmonics_db", "thd_percent", "thd_db", "thdn_db", "sinad_db",
          "noise_a_dbfs", "phase_deg", "phase_us"}},
        {synth::Signal::Sine1050Antiphase, {"level_dbfs", "phase_deg", "polarity"}},
        {synth::Signal::Imd60_7000, {"smpte_d2_percent", "smpte_d3_percent", "smpte_percent", "smpte_rms_percent"}},
        {synth::Signal::Imd8000_9000, {"dfd_d2_percent", "dfd_d3_percent"}},
        {synth::Signal::Noise, {"response_db", "response_phase_deg", "coherence", "polarity", "response_bands_hz"}},
        {synth::Signal::Square441, {"harmonic_response_db", "rise_time_us", "overshoot_percent", "tilt_percent"}},
    };
    for (const KeysOf& c : cases) {
        const std::vector<FlatEntry> view = flatView(measured(c.signal, bent(recordedOf(c.signal), 0.01, 0.0)));
        for (const auto& key : common)
            EXPECT_TRUE(hasKey(view, key)) << key;
        for (const auto& key : c.keys)
            EXPECT_TRUE(hasKey(view, key)) << key;
        std::set<std::string> seen;
        for (const FlatEntry& e : view) {
            // insert reports false in `second` when the key is already there, which makes a
            // repeated key fail under its own name.
            EXPECT_TRUE(seen.insert(e.key).second) << e.key;
            EXPECT_FALSE(e.convention.empty()) << e.key;
            // Values and spreads are parallel lists, so the same index has to reach both.
            EXPECT_EQ(e.values.size(), e.spreads.size()) << e.key;
        }
    }
    // Silence is not measured, so the view has to be empty and not filled with placeholder
    // figures.
    const std::vector<float> zeros(2 * RECORDED_FRAMES, 0.0f);
    EXPECT_TRUE(flatView(measured(synth::Signal::Noise, zeros)).empty());
}

TEST(FlatView, GivesAFigurePerChannelAndAListPerChannelForTheHarmonics)
{
    const std::vector<FlatEntry> view =
        flatView(measured(synth::Signal::Sine1050, bent(recordedOf(synth::Signal::Sine1050), 0.01, 0.0)));
    const auto entry = [&](const std::string& key) {
        return *std::find_if(view.begin(), view.end(), [&](const FlatEntry& e) { return e.key == key; });
    };
    // The outer list runs over channels and the inner one over a channel's figures: one for a
    // level, HARMONICS of them for the harmonics. Drift has a single outer entry because both
    // channels share one clock.
    EXPECT_EQ(entry("level_dbfs").values.size(), 2u);
    EXPECT_EQ(entry("level_dbfs").values[0].size(), 1u);
    EXPECT_EQ(entry("harmonics_db").values[1].size(), HARMONICS);
    EXPECT_EQ(entry("drift_ppm").values.size(), 1u);
    // H2 of 0.01 x^2 on a full-scale tone: 0.005, -46.0 dB.
    EXPECT_NEAR(entry("harmonics_db").values[0][0], -46.02, 0.1);
    // The square makes no harmonic but H2, so the distortion is that one ratio: 0.005, or 0.5 %.
    EXPECT_NEAR(entry("thd_percent").values[0][0], 0.5, 0.01);
}

TEST(MeasurementWords, TellEachOutcome)
{
    const std::vector<float> zeros(2 * RECORDED_FRAMES, 0.0f);
    // These checks look for a telling phrase and not the whole sentence, so the wording around it
    // can change.
    EXPECT_NE(measurementWords(measured(synth::Signal::Noise, zeros)).find("silent"), std::string::npos);
    const std::vector<float> smpte = pathcheck::test::heard(recordedOf(synth::Signal::Imd60_7000));
    EXPECT_NE(measurementWords(measured(synth::Signal::Sine1050, smpte)).find("does not hold"), std::string::npos);
    // Each sideband is 0.05 * 0.8 = 0.04 of the 7,000 Hz tone. The two add up to 0.08 as
    // amplitudes, and to 0.04 * sqrt 2 = 0.0566 as a root of squares.
    const Measurement m = measured(synth::Signal::Imd60_7000, bent(recordedOf(synth::Signal::Imd60_7000), 0.05, 0.0));
    const std::string words = measurementWords(m);
    // 0.05 x^2: 8 % summed, 8 / sqrt 2 % rms-summed, a hair less as the
    // written 60 Hz tone lies a hair under 4/5 of full scale.
    EXPECT_NE(words.find("Left: SMPTE IMD 7.99"), std::string::npos) << words;
    // The two ways of summing give different numbers for one recording, so the text has to say
    // which one each figure uses.
    EXPECT_NE(words.find("sidebands summed as amplitudes"), std::string::npos) << words;
    EXPECT_NE(words.find("rms-summed 5.65"), std::string::npos) << words;
}

} // namespace
} // namespace sonivex::measure::test
