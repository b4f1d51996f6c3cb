// Distortion figures against their closed forms. y = x + a x^2 + b x^3 on
// x = A1 cos w1 t + A2 cos w2 t gives sidebands a A1 A2 at f2 +- f1 and
// (3/4) b A1^2 A2 at f2 +- 2 f1, and moves each tone by b (3/4 Ai^2 +
// 3/2 Aj^2) Ai; on one tone A cos w t, H2 = a A^2 / 2, H3 = b A^3 / 4 and
// the fundamental A + (3/4) b A^3. Tolerances: a ratio within 2 % of
// itself, a level in dB within 0.1 dB.
#include "fixture.h"
#include "known_changes.h"

#include "measure/bands.h"
#include "recordings.h"
#include "units/decibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace sonivex::measure::test {
namespace {

constexpr double RATIO_TOLERANCE = 0.02;
constexpr double DB_TOLERANCE = 0.1;
// The written tones' amplitudes in full scale: the 4:1 mix's 4/5 and
// 1/5, the 1:1 mix's halves, the 1,050 Hz tone's full scale.
constexpr double SMPTE_A1 = 0.8;
constexpr double SMPTE_A2 = 0.2;
constexpr double TWIN_A = 0.5;
constexpr double TONE_A = 1.0;

struct Bend {
    double a;
    double b;
};

void expectRatio(double measured, double expected)
{
    EXPECT_NEAR(measured, expected, RATIO_TOLERANCE * expected) << "expected " << expected;
}

TEST(SmpteIntermodulation, ASquareLawGivesTwiceItsCoefficientTimesTheLowToneAndNoThirdOrder)
{
    for (const double a : {0.01, 0.05, 0.2}) {
        const Measurement m = measured(synth::Signal::Imd60_7000, bent(recordedOf(synth::Signal::Imd60_7000), a, 0.0));
        ASSERT_TRUE(m.smpte);
        for (const ChannelSmpte& c : m.smpte->channels) {
            expectRatio(c.d2.value, 2.0 * a * SMPTE_A1);
            // Pure AM: the rms-summed pair is 3 dB below the summed one.
            expectRatio(c.d2RmsSummed.value, 2.0 * a * SMPTE_A1 / std::numbers::sqrt2);
            // Only the stimulus's own floor, far below the second order.
            EXPECT_LT(c.d3.value, 1e-3 * c.d2.value);
            expectRatio(c.total.value, 2.0 * a * SMPTE_A1);
        }
    }
}

TEST(SmpteIntermodulation, ACubicTermGivesTheThirdOrderSidebands)
{
    const Bend bend{0.02, 0.05};
    const Measurement m = measured(synth::Signal::Imd60_7000, bent(recordedOf(synth::Signal::Imd60_7000), bend.a, bend.b));
    ASSERT_TRUE(m.smpte);
    const double a1 = SMPTE_A1;
    const double a2 = SMPTE_A2;
    const double high = a2 + bend.b * (0.75 * a2 * a2 + 1.5 * a1 * a1) * a2;
    const double d2 = 2.0 * bend.a * a1 * a2 / high;
    const double d3 = 2.0 * 0.75 * bend.b * a1 * a1 * a2 / high;
    for (const ChannelSmpte& c : m.smpte->channels) {
        expectRatio(c.d2.value, d2);
        expectRatio(c.d3.value, d3);
        expectRatio(c.total.value, std::hypot(d2, d3));
    }
}

TEST(DifferenceFrequencyDistortion, MatchesThePolynomialOnBothTwinTones)
{
    for (const synth::Signal s : {synth::Signal::Imd5000_6000, synth::Signal::Imd8000_9000})
        for (const Bend bend : {Bend{0.01, 0.0}, Bend{0.0, 0.02}, Bend{0.03, 0.01}}) {
            const Measurement m = measured(s, bent(recordedOf(s), bend.a, bend.b));
            ASSERT_TRUE(m.differenceFrequency);
            const double tone = TWIN_A + 2.25 * bend.b * TWIN_A * TWIN_A * TWIN_A;
            const double d2 = bend.a * TWIN_A * TWIN_A / (2.0 * tone);
            const double d3 = 2.0 * 0.75 * bend.b * TWIN_A * TWIN_A * TWIN_A / (2.0 * tone);
            for (const ChannelDifferenceFrequency& c : m.differenceFrequency->channels) {
                // A term left out leaves only the stimulus's own floor.
                if (d2 > 0.0) {
                    expectRatio(c.d2.value, d2);
                } else {
                    EXPECT_LT(c.d2.value, 1e-5);
                }
                if (d3 > 0.0) {
                    expectRatio(c.d3.value, d3);
                } else {
                    EXPECT_LT(c.d3.value, 1e-5);
                }
            }
        }
}

TEST(ToneDistortion, HarmonicsAndThdFollowThePolynomialInEitherPhase)
{
    for (const synth::Signal s : {synth::Signal::Sine1050, synth::Signal::Sine1050Antiphase})
        for (const Bend bend : {Bend{0.01, 0.0}, Bend{0.01, 0.005}, Bend{0.0, 0.03}}) {
            const Measurement m = measured(s, bent(recordedOf(s), bend.a, bend.b));
            ASSERT_TRUE(m.tone);
            const double fundamental = TONE_A + 0.75 * bend.b * TONE_A * TONE_A * TONE_A;
            const double h2 = bend.a * TONE_A * TONE_A / 2.0;
            const double h3 = bend.b * TONE_A * TONE_A * TONE_A / 4.0;
            for (const ChannelTone& c : m.tone->channels) {
                expectRatio(c.thd.value, std::hypot(h2, h3) / fundamental);
                if (h2 > 0.0) {
                    EXPECT_NEAR(c.harmonicsDb[0].value, units::amplitudeDb(h2 / fundamental), DB_TOLERANCE);
                }
                if (h3 > 0.0) {
                    EXPECT_NEAR(c.harmonicsDb[1].value, units::amplitudeDb(h3 / fundamental), DB_TOLERANCE);
                }
                EXPECT_NEAR(c.levelDbfs.value, units::amplitudeDb(fundamental / std::numbers::sqrt2), DB_TOLERANCE);
                EXPECT_NEAR(c.gainDb.value, units::amplitudeDb(fundamental / TONE_A), DB_TOLERANCE);
            }
        }
}

// TPDF dither and 16-bit rounding leave white noise of q^2 / 4 a sample
// (q one LSB), spread evenly from 0 to 22,050 Hz, independent of the
// signal: THD+N is that noise in 20 Hz to 20 kHz less the notched octave
// against the tone, and A-weighted it is the weighting's power mean over
// the band. At a gain of 1/16 the stimulus's own quantisation, at
// -95.5 dB, lies 25 dB under the noise.
TEST(ToneNoise, DitheredRequantisationGivesTheThdPlusNoiseAndWeightedNoiseOfItsQuarterLsbSquared)
{
    constexpr double GAIN = 1.0 / 16.0;
    constexpr double LSB = 1.0 / 32768.0;
    constexpr double BAND_BINS = 22'050.0;
    const synth::Signal s = synth::Signal::Sine1050;
    const Measurement m = measured(s, ditheredAt(recordedOf(s), GAIN, 7));
    ASSERT_TRUE(m.tone);
    const double noisePerBin = LSB * LSB / 4.0 / BAND_BINS;
    const double inBand = (AUDIO_BAND_HIGH_HZ - AUDIO_BAND_LOW_HZ + 1.0) * noisePerBin;
    const double notch = (std::floor(1050.0 * std::numbers::sqrt2) - std::ceil(1050.0 / std::numbers::sqrt2) + 1.0) *
                         noisePerBin;
    const double tone = GAIN * GAIN * TONE_A * TONE_A / 2.0;
    const double thdn = std::sqrt((inBand - notch) / (tone + inBand));
    double weighted = 0.0;
    for (double f = AUDIO_BAND_LOW_HZ; f <= AUDIO_BAND_HIGH_HZ; f += 1.0)
        if (std::fmod(f, 1050.0) != 0.0)
            weighted += aWeighting(f) * aWeighting(f) * noisePerBin;
    for (const ChannelTone& c : m.tone->channels) {
        EXPECT_NEAR(units::amplitudeDb(c.thdPlusNoise.value), units::amplitudeDb(thdn), DB_TOLERANCE);
        EXPECT_NEAR(c.noiseADbfs.value, units::powerDb(weighted), DB_TOLERANCE);
    }
}

} // namespace
} // namespace sonivex::measure::test
