/*
 * Turns a measurement, or a crosstalk result, into one run of plain sentences. The outcome comes
 * first and ends the text unless the signal was measured; after it come the figures of whichever
 * signal groups the measurement holds, then the null residual. The group functions walk their
 * channels and pass figures through a small set of formatters, which choose between a number, a
 * number with its spread, and words for what was not measured or not resolved. Each appended
 * passage brings its own leading space, so passages join in sequence with no separator.
 */
#include "measure/measurement_words.h"

#include "measure/arithmetic_floor.h"
#include "measure/conventions.h"
#include "measure/signal_model.h"
#include "units/decibels.h"
#include "units/figures.h"

#include <cmath>
#include <string_view>

namespace sonivex::measure {

namespace {

using units::dbText;
using units::figure;
using units::signedFigure;

constexpr double PERCENT = 100.0;
// The harmonics the sentences name; the flat view holds them all.
constexpr std::size_t HARMONICS_SPOKEN = 4;

// With a plus sign where asked and the figure rounds above zero.
std::string signedText(double v, int decimals, bool plus)
{
    // The rounded text is compared, not the value: 0.004 at two decimals reads as zero and so gets
    // no plus. Negative values stay as signedFigure writes them.
    const std::string digits = signedFigure(v, decimals);
    return plus && v > 0.0 && digits != signedFigure(0.0, decimals) ? "+" + digits : digits;
}

// This phrase is used both alone and as the stem to which resolvedDb adds "of" and the floor's
// level, so a new wording has to read well either way.
constexpr std::string_view UNRESOLVED_WORDS = "nil, below the arithmetic's floor";

// A figure with its spread, where there is one to tell.
std::string dbWithSpread(const Figure& f, int decimals, std::string_view unit = "dB", bool plus = false)
{
    // NaN compares unequal to everything, so it would slip past the UNRESOLVED test below and be
    // formatted as a number.
    if (std::isnan(f.value))
        return "not measured";
    if (f.value == UNRESOLVED)
        return std::string(UNRESOLVED_WORDS);
    std::string s = signedText(f.value, decimals, plus) + " " + std::string(unit);
    // The spread is judged as it would print. At one decimal a spread of 0.04 rounds to zero and
    // is left out, while 0.06 is shown as 0.1.
    if (figure(f.spread, decimals) != figure(0.0, decimals))
        s += " \u00B1 " + figure(f.spread, decimals);
    return s;
}

// A level the measurement may have found below what its arithmetic
// resolves (minus infinity): nil, and that floor named.
std::string resolvedDb(const Figure& f, double floorDb, int decimals, std::string_view unit = "dB")
{
    // This test must come before dbWithSpread, which would word the same value without the floor's
    // level. NaN does not match here and goes on to read "not measured".
    if (f.value == UNRESOLVED)
        return std::string(UNRESOLVED_WORDS) + " of " + signedFigure(floorDb, 1) + " " + std::string(unit);
    return dbWithSpread(f, decimals, unit);
}

// A ratio in dB; none the arithmetic resolves stays so.
Figure ratioDb(const Figure& ratio)
{
    // The ratio's spread is in the ratio's own unit and cannot stand as a spread in dB, so it is
    // dropped and the dB figure prints without one. UNRESOLVED passes through unconverted, which
    // lets the formatters still recognise it.
    return {ratio.value == UNRESOLVED ? UNRESOLVED : units::amplitudeDb(ratio.value), 0.0};
}

// Gives a ratio as a percentage with its spread, then in dB without one. A ratio of 0.001 with a
// spread of 0.00002 reads as 0.1 % ± 0.002, then -60 dB.
std::string ratioText(const Figure& ratio)
{
    if (ratio.value == UNRESOLVED)
        return std::string(UNRESOLVED_WORDS);
    const Figure db = ratioDb(ratio);
    constexpr int PLACES = 4;
    const std::string spread = figure(PERCENT * ratio.spread, PLACES);
    return figure(PERCENT * ratio.value, PLACES) + " %" +
           (spread != figure(0.0, PLACES) ? " \u00B1 " + spread : std::string()) + ", " + dbWithSpread(db, 1);
}

std::string channelName(std::size_t ch, std::size_t channels)
{
    // With more than one channel, each index but 0 reads as Right, so the names suit mono and
    // stereo only.
    return channels == 1 ? "Mono" : ch == 0 ? "Left" : "Right";
}

std::string outcomeWords(const Measurement& m)
{
    const std::string name(synth::infoOf(m.signal).caption);
    // Silent, NotTheSignal and TooShort return from inside the switch; Measured alone goes on to
    // the summary of blocks, rate, latency and drift.
    switch (m.outcome) {
    case Outcome::Silent:
        return "The recording is silent: nothing in it rises above " + units::dbfsText(SILENCE_DBFS, 0) + ".";
    case Outcome::NotTheSignal:
        return "The recording does not hold " + name + ": the written frames explain " +
               units::percentText(m.alignment.share, 1) + " of its power at best.";
    case Outcome::TooShort:
        return "The recording, or the written frames beside it, are too short to measure " + name + ".";
    case Outcome::Measured:
        break;
    }
    // A repeating tone looks the same a whole period later, so its latency is known only up to a
    // multiple of that period. At 44,100 frames a second a 1,050 Hz tone repeats every 42 frames,
    // and latencies of 5 and 47 look alike. A periodFrames above zero adds that caveat.
    std::string s = name + ": " + std::to_string(m.blocks) +
                    (isTone(m.signal) ? " one-second blocks" : " noise segments") + " at " +
                    units::hertzText(m.rateHz) + ", " +
                    (m.alignment.resampled ? "resampled onto the written frames' grid" : "measured sample for sample") +
                    ". Latency " + figure(m.alignment.latencyFrames, 2) + " frames (" + std::string(convention::LATENCY) +
                    (m.alignment.periodFrames > 0
                         ? ", known modulo the tone's period of " + units::framesText(m.alignment.periodFrames)
                         : std::string()) +
                    "); drift " + signedText(m.alignment.driftPpm, 2, true) + " ppm.";
    return s;
}

// Writes one passage per channel, then the comparison of the two channels if there is more than
// one.
std::string toneWords(const ToneFigures& t, synth::Signal signal)
{
    std::string s;
    for (std::size_t ch = 0; ch < t.channels.size(); ++ch) {
        const ChannelTone& c = t.channels[ch];
        // SINAD is THD+N in dB with its sign turned: a THD+N of -60 dB gives 60 dB. An unresolved
        // ratio gets words of its own, since negating minus infinity gives plus infinity, which
        // the formatters would not recognise as UNRESOLVED.
        s += std::string(" ") + channelName(ch, t.channels.size()) + ": level " + dbWithSpread(c.levelDbfs, 2, "dBFS") +
             " (" + std::string(convention::LEVEL) + "), gain " + dbWithSpread(c.gainDb, 2, "dB", true) + "; THD " +
             ratioText(c.thd) + " (" + std::string(convention::THD) + "); THD+N " +
             dbWithSpread(ratioDb(c.thdPlusNoise), 1) + ", SINAD " +
             (c.thdPlusNoise.value == UNRESOLVED ? std::string("beyond what the arithmetic resolves")
                                                  : dbWithSpread({-ratioDb(c.thdPlusNoise).value, 0.0}, 1)) +
             " (" +
             std::string(convention::THDN) + "); A-weighted noise " + resolvedDb(c.noiseADbfs, c.noiseAFloorDbfs, 1, "dBFS") + "; ";
        // The array starts at the second harmonic, so index 0 is labelled H2 and the four spoken
        // run to H5. harmonicsDb must hold at least HARMONICS_SPOKEN entries.
        for (std::size_t h = 0; h < HARMONICS_SPOKEN; ++h)
            s += std::string("H") + std::to_string(h + 2) + " " + dbWithSpread(c.harmonicsDb[h], 1) +
                 (h + 1 < HARMONICS_SPOKEN ? ", " : " against the fundamental.");
    }
    if (t.channels.size() > 1) {
        s += " Balance " + dbWithSpread(t.balanceDb, 2, "dB", true) + "; phase of the right channel's path against the left's " +
             dbWithSpread(t.phaseDeg, 2, "degrees", true) + ", " + dbWithSpread(t.phaseMicroseconds, 2, "\u00B5s", true) +
             ".";
        // Phase lies on a circle, so an inverted channel may read near 180 or near -180 degrees.
        // Taking the magnitude and splitting at 90 puts both on the inverted side.
        if (signal == synth::Signal::Sine1050Antiphase)
            s += std::abs(t.phaseDeg.value) > 90.0 ? " Polarity: the right channel is inverted against the left."
                                                    : " Polarity: both channels the same.";
    }
    return s;
}

// The written pair's own distortion is one known value rather than a set of readings, so it is
// wrapped as a figure with zero spread and prints without a ± part.
std::string smpteWords(const SmpteFigures& f)
{
    std::string s;
    for (std::size_t ch = 0; ch < f.channels.size(); ++ch) {
        const ChannelSmpte& c = f.channels[ch];
        s += std::string(" ") + channelName(ch, f.channels.size()) + ": SMPTE IMD " + ratioText(c.total) +
             " (the written pair's own " + ratioText({c.writtenTotal, 0.0}) + "; d2 " +
             ratioText(c.d2) + ", d3 " + ratioText(c.d3) + "; " + std::string(convention::SMPTE) +
             "); rms-summed " + ratioText(c.totalRmsSummed) + ".";
    }
    return s;
}

// Each product is set beside the same product found in the written frames, so a listener can tell
// what the path added from what the stimulus already held.
std::string differenceFrequencyWords(const DifferenceFrequencyFigures& f)
{
    std::string s;
    for (std::size_t ch = 0; ch < f.channels.size(); ++ch) {
        const ChannelDifferenceFrequency& c = f.channels[ch];
        s += std::string(" ") + channelName(ch, f.channels.size()) + ": difference-frequency d2 " + ratioText(c.d2) +
             " (the written pair's own " + ratioText({c.writtenD2, 0.0}) + "), d3 " + ratioText(c.d3) +
             " (its own " + ratioText({c.writtenD3, 0.0}) + "; " + std::string(convention::DFD) + ").";
    }
    return s;
}

std::string noiseWords(const NoiseFigures& n, const std::vector<int>& polarity)
{
    std::string s;
    const auto& bands = thirdOctaves();
    for (std::size_t ch = 0; ch < n.channels.size(); ++ch) {
        const ChannelNoise& c = n.channels[ch];
        // The extremes start at the infinities so that the first band replaces them; coherence
        // starts at 1, its upper limit.
        double lo = INFINITY;
        double hi = -INFINITY;
        double worstCoherence = 1.0;
        for (const BandResponse& b : c.bands) {
            lo = std::min(lo, b.magnitudeDb.value);
            hi = std::max(hi, b.magnitudeDb.value);
            worstCoherence = std::min(worstCoherence, b.coherence);
        }
        // polarity is indexed by channel and must have an entry for each one in n. Band 17 is 1
        // kHz because the third octaves count up from 20 Hz at index 0: 200 Hz is 10, 500 Hz is
        // 14, 1 kHz is 17. A change to the band table's start moves that index.
        s += std::string(" ") + channelName(ch, n.channels.size()) + ": polarity " +
             (polarity[ch] < 0 ? "inverted" : "as written") + "; response from " + units::dbChangeText(lo, 2) + " to " +
             units::dbChangeText(hi, 2) + " across the third octaves " + units::hertzText(bands.front().nominalHz) +
             " to " + units::hertzText(bands.back().nominalHz) + " (" + std::string(convention::RESPONSE) +
             "), 1 kHz " + dbWithSpread(c.bands[17].magnitudeDb, 2, "dB", true) + "; coherence at least " +
             figure(worstCoherence, 4) + ".";
    }
    return s;
}

std::string squareWords(const SquareFigures& q)
{
    std::string s;
    for (std::size_t ch = 0; ch < q.channels.size(); ++ch) {
        const ChannelSquare& c = q.channels[ch];
        // Overshoot and tilt are held as fractions, so value and spread are both scaled by 100
        // before formatting. The two frequencies are fixed text: responseDb has to start at the
        // 441 Hz fundamental and end at its 49th harmonic, 49 x 441 = 21,609 Hz.
        s += std::string(" ") + channelName(ch, q.channels.size()) + ": rise time " + dbWithSpread(c.riseTimeUs, 1, "\u00B5s") +
             " (the written square's own " + figure(c.written.riseTimeUs, 1) + " \u00B5s), overshoot " +
             dbWithSpread({PERCENT * c.overshoot.value, PERCENT * c.overshoot.spread}, 2, "%") + " (its own " +
             figure(PERCENT * c.written.overshoot, 2) + " %), tilt " +
             dbWithSpread({PERCENT * c.tiltPositive.value, PERCENT * c.tiltPositive.spread}, 3, "%") +
             " on the upper half and " +
             dbWithSpread({PERCENT * c.tiltNegative.value, PERCENT * c.tiltNegative.spread}, 3, "%") +
             " on the lower (" + std::string(convention::TILT) + "); response at 441 Hz " +
             dbWithSpread(c.responseDb.front(), 2, "dB", true) + ", at 21,609 Hz " +
             dbWithSpread(c.responseDb.back(), 2, "dB", true) + ".";
    }
    return s;
}

std::string residualWords(const Measurement& m)
{
    std::string s = " Null residual (" + std::string(convention::RESIDUAL) + "):";
    for (std::size_t ch = 0; ch < m.residual.size(); ++ch) {
        const ChannelResidual& r = m.residual[ch];
        // Noise has no stimulus floor to quote, since its exact samples are the reference, so it
        // takes fixed words and its stimulusFloorDb is not read.
        s += std::string(" ") + channelName(ch, m.residual.size()) + " " + resolvedDb(r.relativeDb, r.arithmeticFloorDb, 1) + ", beside the stimulus's own floor of " +
             (m.signal == synth::Signal::Noise ? std::string("none (the noise is known sample for sample)")
                                                : resolvedDb({r.stimulusFloorDb, 0.0}, r.arithmeticFloorDb, 1)) +
             (ch + 1 < m.residual.size() ? ";" : ".");
    }
    return s;
}

} // namespace

std::string measurementWords(const Measurement& m)
{
    std::string s = outcomeWords(m);
    // For other outcomes the figure groups and the residual are left unread.
    if (m.outcome != Outcome::Measured)
        return s;
    if (m.tone)
        s += toneWords(*m.tone, m.signal);
    if (m.smpte)
        s += smpteWords(*m.smpte);
    if (m.differenceFrequency)
        s += differenceFrequencyWords(*m.differenceFrequency);
    if (m.noise)
        s += noiseWords(*m.noise, m.alignment.polarity);
    if (m.square)
        s += squareWords(*m.square);
    return s + residualWords(m);
}

std::string crosstalkWords(const Crosstalk& c)
{
    // A level equal to the floor is still given as a number; only one strictly under it is put in
    // words. With a floor of -95 dB, -97 reads "below the floor" and -80 is quoted.
    const auto level = [&](double db) {
        return db < c.floorDb ? "below the floor" : dbText(db, 1);
    };
    return "Crosstalk (" + std::string(convention::CROSSTALK) + "): right into left " + level(c.rightIntoLeftDb) +
           ", left into right " + level(c.leftIntoRightDb) +
           "; the floor the two runs' gains set, by their spread or the arithmetic's resolution of them: " +
           dbText(c.floorDb, 1) + ".";
}

} // namespace sonivex::measure
