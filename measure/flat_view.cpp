/*
 * Turns a measurement, or the crosstalk of a pair of runs, into a flat list of keyed entries.
 * flatView makes one Entries collector, passes it to the function for each group of figures the
 * measurement holds, and moves the list out at the end. Entries keep the order in which they are
 * added. The collector gives values and spreads the same shape, whether a figure comes with a
 * spread or as a bare number. Ratios become percent or decibels on the way in; figures already in
 * their final unit pass unchanged.
 */
#include "measure/flat_view.h"

#include "measure/conventions.h"
#include "units/decibels.h"

#include <functional>

namespace sonivex::measure {

namespace {

constexpr double PERCENT = 100.0;

// Collects entries in call order. It does not look for repeated keys, so the callers must add each
// key once.
class Entries {
public:
    // One value for the whole recording.
    void whole(std::string key, double value, std::string_view convention, double spread = 0.0)
    {
        // The double braces make one row holding one value, the shape a reader expects for the
        // whole recording.
        out_.push_back({std::move(key), {{value}}, {{spread}}, convention});
    }

    // One figure a channel, through `scale` (a ratio to percent, say).
    template <typename Channels, typename Get>
    void perChannel(std::string key, const Channels& channels, Get get, std::string_view convention,
                    const std::function<double(double)>& scale = [](double v) { return v; })
    {
        FlatEntry e{std::move(key), {}, {}, convention};
        for (const auto& c : channels) {
            const Figure f = get(c);
            e.values.push_back({scale(f.value)});
            // The spread is the distance the scaled figure moves when the raw one rises by its
            // spread, since decibels are not linear. A ratio of 0.01 with a spread of 0.001 gives
            // 0.1 in percent, and |-39.17 - (-40)| = 0.83 in dB. The absolute value keeps it
            // positive for SINAD, whose scale falls as the ratio rises. An unscaled value of minus
            // infinity gives NaN here.
            e.spreads.push_back({std::abs(scale(f.value + f.spread) - scale(f.value))});
        }
        out_.push_back(std::move(e));
    }

    // A list of figures a channel.
    template <typename Channels, typename Get>
    void listPerChannel(std::string key, const Channels& channels, Get get, std::string_view convention)
    {
        // Unlike perChannel this applies no scale: values and spreads go in as they come, so `get`
        // must return them in the entry's unit.
        FlatEntry e{std::move(key), {}, {}, convention};
        for (const auto& c : channels) {
            std::vector<double> values;
            std::vector<double> spreads;
            for (const Figure& f : get(c)) {
                values.push_back(f.value);
                spreads.push_back(f.spread);
            }
            e.values.push_back(std::move(values));
            e.spreads.push_back(std::move(spreads));
        }
        out_.push_back(std::move(e));
    }

    // For bare numbers that carry no spread: zeros are filled in row by row, so that `spreads`
    // still matches `values` in shape even where rows differ in length.
    void rows(std::string key, std::vector<std::vector<double>> values, std::string_view convention)
    {
        std::vector<std::vector<double>> spreads;
        // The sizes must be read here, before `values` is moved from below.
        for (const auto& row : values)
            spreads.emplace_back(row.size(), 0.0);
        out_.push_back({std::move(key), std::move(values), std::move(spreads), convention});
    }

    // Moves the list out, so this is the collector's last call.
    std::vector<FlatEntry> take() { return std::move(out_); }

private:
    std::vector<FlatEntry> out_;
};

double percent(double ratio)
{
    return PERCENT * ratio;
}

double ratioDb(double ratio)
{
    return units::amplitudeDb(ratio);
}

// `signal` matters only for the polarity, which is told for the antiphase tone alone.
void toneEntries(Entries& e, const ToneFigures& t, synth::Signal signal)
{
    const auto& ch = t.channels;
    e.perChannel("level_dbfs", ch, [](const ChannelTone& c) { return c.levelDbfs; }, convention::LEVEL);
    e.perChannel("gain_db", ch, [](const ChannelTone& c) { return c.gainDb; }, convention::GAIN);
    e.listPerChannel("harmonics_db", ch, [](const ChannelTone& c) { return c.harmonicsDb; }, convention::HARMONICS);
    // THD is held as a plain ratio and told twice: 0.001 becomes 0.1 % and -60 dB.
    e.perChannel("thd_percent", ch, [](const ChannelTone& c) { return c.thd; }, convention::THD, percent);
    e.perChannel("thd_db", ch, [](const ChannelTone& c) { return c.thd; }, convention::THD, ratioDb);
    e.perChannel("thdn_db", ch, [](const ChannelTone& c) { return c.thdPlusNoise; }, convention::THDN, ratioDb);
    e.perChannel("sinad_db", ch, [](const ChannelTone& c) { return c.thdPlusNoise; }, convention::SINAD,
                 [](double r) { return -ratioDb(r); });
    e.perChannel("noise_a_dbfs", ch, [](const ChannelTone& c) { return c.noiseADbfs; }, convention::NOISE_A);
    // Balance, phase and polarity compare right with left, so a single channel ends here and those
    // keys are absent, not null.
    if (ch.size() < 2)
        return;
    e.whole("balance_db", t.balanceDb.value, convention::BALANCE, t.balanceDb.spread);
    e.whole("phase_deg", t.phaseDeg.value, convention::PHASE, t.phaseDeg.spread);
    e.whole("phase_us", t.phaseMicroseconds.value, convention::PHASE, t.phaseMicroseconds.spread);
    if (signal == synth::Signal::Sine1050Antiphase) {
        constexpr double QUARTER_TURN_DEG = 90.0;
        // The left channel is the reference. The phase is already recorded less written, so the
        // antiphase of the tone itself is taken out: 178 degrees reads as inverted, 5 degrees as
        // not.
        e.rows("polarity", {{1.0}, {std::abs(t.phaseDeg.value) > QUARTER_TURN_DEG ? -1.0 : 1.0}},
               convention::POLARITY_TONE);
    }
}

// `polarity` comes from the alignment and not from the noise figures, one sign a channel.
void noiseEntries(Entries& e, const NoiseFigures& n, const std::vector<int>& polarity)
{
    std::vector<double> centres;
    for (const Band& b : thirdOctaves())
        centres.push_back(b.nominalHz);
    // One row for the whole recording, with the bands' names (31.5) and not their exact centres
    // (31.62). A reader pairs these with the response lists by position, so each channel's bands
    // must be in the order of thirdOctaves.
    e.rows("response_bands_hz", {centres}, convention::RESPONSE);
    e.listPerChannel("response_db", n.channels,
                     [](const ChannelNoise& c) {
                         // Only the magnitude has a spread among the bands' figures, so it goes
                         // through listPerChannel, while phase and coherence go through rows with
                         // zeros.
                         std::vector<Figure> f;
                         for (const BandResponse& b : c.bands)
                             f.push_back(b.magnitudeDb);
                         return f;
                     },
                     convention::RESPONSE);
    std::vector<std::vector<double>> phase;
    std::vector<std::vector<double>> coherence;
    for (const ChannelNoise& c : n.channels) {
        // Opens this channel's row in both tables before the loop fills it through back(); a
        // channel without bands still gets an empty row, which keeps rows and channels in step.
        phase.emplace_back();
        coherence.emplace_back();
        for (const BandResponse& b : c.bands) {
            phase.back().push_back(b.phaseDeg);
            coherence.back().push_back(b.coherence);
        }
    }
    e.rows("response_phase_deg", std::move(phase), convention::RESPONSE);
    e.rows("coherence", std::move(coherence), convention::COHERENCE);
    std::vector<std::vector<double>> signs;
    for (const int s : polarity)
        signs.push_back({static_cast<double>(s)});
    e.rows("polarity", std::move(signs), convention::POLARITY_NOISE);
}

void squareEntries(Entries& e, const SquareFigures& q)
{
    const auto& ch = q.channels;
    e.listPerChannel("harmonic_response_db", ch, [](const ChannelSquare& c) { return c.responseDb; },
                     convention::HARMONIC_RESPONSE);
    e.perChannel("rise_time_us", ch, [](const ChannelSquare& c) { return c.riseTimeUs; }, convention::RISE_TIME);
    e.perChannel("overshoot_percent", ch, [](const ChannelSquare& c) { return c.overshoot; }, convention::OVERSHOOT,
                 percent);
    e.listPerChannel("tilt_percent", ch,
                     [](const ChannelSquare& c) {
                         // Scaled by hand because listPerChannel takes no scale. Percent is
                         // linear, so the spread may be scaled as the value is: 0.02 with 0.001
                         // becomes 2 % with 0.1 %. Positive half first, as the key's readers
                         // expect.
                         return std::vector<Figure>{{percent(c.tiltPositive.value), percent(c.tiltPositive.spread)},
                                                    {percent(c.tiltNegative.value), percent(c.tiltNegative.spread)}};
                     },
                     convention::TILT);
    // The written wave's own edge, measured beside the recorded one, shows how much of the rise
    // time and overshoot was there before the path.
    std::vector<std::vector<double>> rise;
    std::vector<std::vector<double>> overshoot;
    for (const ChannelSquare& c : ch) {
        rise.push_back({c.written.riseTimeUs});
        overshoot.push_back({percent(c.written.overshoot)});
    }
    e.rows("written_rise_time_us", std::move(rise), convention::RISE_TIME);
    e.rows("written_overshoot_percent", std::move(overshoot), convention::OVERSHOOT);
}

void smpteEntries(Entries& e, const SmpteFigures& s)
{
    const auto& ch = s.channels;
    e.perChannel("smpte_d2_percent", ch, [](const ChannelSmpte& c) { return c.d2; }, convention::SMPTE, percent);
    e.perChannel("smpte_d3_percent", ch, [](const ChannelSmpte& c) { return c.d3; }, convention::SMPTE, percent);
    e.perChannel("smpte_percent", ch, [](const ChannelSmpte& c) { return c.total; }, convention::SMPTE, percent);
    e.perChannel("smpte_db", ch, [](const ChannelSmpte& c) { return c.total; }, convention::SMPTE, ratioDb);
    // The total of the rms-summed variant has its own convention, since the same sidebands give a
    // smaller number than the amplitude sum.
    e.perChannel("smpte_rms_percent", ch, [](const ChannelSmpte& c) { return c.totalRmsSummed; },
                 convention::SMPTE_RMS, percent);
    // The written frames' own distortion, under the same convention, so that it can be set
    // directly against smpte_percent.
    std::vector<std::vector<double>> written;
    for (const ChannelSmpte& c : ch)
        written.push_back({percent(c.writtenTotal)});
    e.rows("written_smpte_percent", std::move(written), convention::SMPTE);
}

// Second and third order stay separate entries; this group has no total.
void differenceFrequencyEntries(Entries& e, const DifferenceFrequencyFigures& d)
{
    const auto& ch = d.channels;
    e.perChannel("dfd_d2_percent", ch, [](const ChannelDifferenceFrequency& c) { return c.d2; }, convention::DFD,
                 percent);
    e.perChannel("dfd_d3_percent", ch, [](const ChannelDifferenceFrequency& c) { return c.d3; }, convention::DFD,
                 percent);
    std::vector<std::vector<double>> d2;
    std::vector<std::vector<double>> d3;
    for (const ChannelDifferenceFrequency& c : ch) {
        d2.push_back({percent(c.writtenD2)});
        d3.push_back({percent(c.writtenD3)});
    }
    e.rows("written_dfd_d2_percent", std::move(d2), convention::DFD);
    e.rows("written_dfd_d3_percent", std::move(d3), convention::DFD);
}

} // namespace

// The alignment and the residual go in for each measured recording, and the signal's own figures
// between them. The tone and the noise groups both write the key "polarity", so keys stay unique
// only while a measurement holds at most one of the two.
std::vector<FlatEntry> flatView(const Measurement& m)
{
    Entries e;
    if (m.outcome != Outcome::Measured)
        return e.take();
    e.whole("drift_ppm", m.alignment.driftPpm, convention::DRIFT);
    e.whole("latency_frames", m.alignment.latencyFrames, convention::LATENCY);
    if (m.tone)
        toneEntries(e, *m.tone, m.signal);
    if (m.noise)
        noiseEntries(e, *m.noise, m.alignment.polarity);
    if (m.square)
        squareEntries(e, *m.square);
    if (m.smpte)
        smpteEntries(e, *m.smpte);
    if (m.differenceFrequency)
        differenceFrequencyEntries(e, *m.differenceFrequency);
    e.perChannel("residual_db", m.residual, [](const ChannelResidual& r) { return r.relativeDb; },
                 convention::RESIDUAL);
    // Both floors are told beside the residual, so a reader can see whether it is limited by the
    // written frames or by the arithmetic.
    std::vector<std::vector<double>> floors;
    for (const ChannelResidual& r : m.residual)
        floors.push_back({r.stimulusFloorDb});
    e.rows("stimulus_floor_db", std::move(floors), convention::STIMULUS_FLOOR);
    std::vector<std::vector<double>> resolved;
    for (const ChannelResidual& r : m.residual)
        resolved.push_back({r.arithmeticFloorDb});
    e.rows("arithmetic_floor_db", std::move(resolved), convention::ARITHMETIC_FLOOR);
    return e.take();
}

std::vector<FlatEntry> flatView(const Crosstalk& c)
{
    Entries e;
    // Each row belongs to the channel that receives the leak: left first, holding the right
    // channel's leak into it. A leak below the floor is minus infinity, so the floor's own entry
    // says what it was held against.
    e.rows("crosstalk_db", {{c.rightIntoLeftDb}, {c.leftIntoRightDb}}, convention::CROSSTALK);
    e.whole("crosstalk_floor_db", c.floorDb, convention::CROSSTALK);
    return e.take();
}

} // namespace sonivex::measure
