/*
 * Turns a finished measurement into pictures held as data: a title, axes, series of points, and a
 * description that says the same in words. picturesOf picks the builder for the signal's own
 * figures and adds the null residual after it. Each builder first gathers the levels of all
 * channels to fit a common axis, then makes points and sentences from the same values, so the axis
 * has to be set before a level is placed on it. Levels too weak to measure lie along the bottom of
 * bars, spectra and residuals, while response curves leave out values that are not finite. The
 * builders only read the measurement and keep no state between calls.
 */
#include "measure/measurement_picture.h"

#include "measure/bands.h"
#include "measure/signal_model.h"
#include "units/decibels.h"
#include "units/figures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace sonivex::measure {

namespace {

using units::dbfsText;
using units::dbText;
using units::figure;
using units::hertzText;

// Response curves: their axis spans at least this many dB either side of
// the levels shown, or a tenth of their range.
constexpr double RESPONSE_MARGIN_DB = 1.0;
// Overtakes the fixed margin once the levels span more than 10 dB, since a tenth of 10 dB is 1 dB.
constexpr double RESPONSE_MARGIN_SHARE = 0.1;
// Coherence gets this fixed axis instead of one fitted to the values, so its curves can be
// compared from picture to picture.
constexpr double COHERENCE_LOW = 0.0;
constexpr double COHERENCE_HIGH = 1.0;
// The SMPTE picture spans the third-order products and as far again.
constexpr int SMPTE_SPAN_ORDERS = 3;
// The square's axis reaches a little past its first and last harmonics.
constexpr double SQUARE_AXIS_BELOW = 0.8;
// Both are factors, not offsets, because the axis is logarithmic: a first harmonic at 441 Hz
// starts the axis at 352.8 Hz.
constexpr double SQUARE_AXIS_ABOVE = 1.25;
// Bars of the channels share each harmonic's place.
constexpr double HARMONIC_SLOT = 0.5;

// The one test for whether a level counts, shared by axes, points and words. The finite check
// turns away NaN and the minus infinity of a ratio the arithmetic can't resolve; a level exactly
// at the floor still counts.
bool measurable(double db)
{
    return std::isfinite(db) && db >= PICTURE_FLOOR_DB;
}

double onAxis(double db, const PictureAxis& axis)
{
    return measurable(db) ? std::max(db, axis.low) : axis.low;
}

// In steps below the weakest measurable level, no lower than the floor.
double levelAxisLow(const std::vector<double>& levels)
{
    // Starting from 0 dB means that a list with nothing measurable, or with levels above 0 dB
    // only, gets the axis of a weakest level of 0 dB.
    double weakest = 0.0;
    for (const double v : levels)
        if (measurable(v))
            weakest = std::min(weakest, v);
    // Rounding goes towards minus infinity, so the margin is kept in full. If the margin were 5 dB
    // and the step 20 dB, a weakest level of -87 dB would give -92 and then -100 dB.
    const double low = std::floor((weakest - PICTURE_LEVEL_MARGIN_DB) / PICTURE_LEVEL_STEP_DB) * PICTURE_LEVEL_STEP_DB;
    return std::max(low, PICTURE_FLOOR_DB);
}

// Whole dB around the levels, with room above and below.
PictureAxis responseAxis(std::string title, const std::vector<double>& levels)
{
    // These zeros stand only when no value is finite, which gives an axis from -1 to 1 dB. The
    // first finite value replaces both, so a curve lying wholly near -6 dB does not stretch its
    // axis up to 0.
    double lowest = 0.0;
    double highest = 0.0;
    bool any = false;
    for (const double v : levels)
        if (std::isfinite(v)) {
            lowest = any ? std::min(lowest, v) : v;
            highest = any ? std::max(highest, v) : v;
            any = true;
        }
    // Levels from -0.3 to 0.4 dB take the 1 dB margin and an axis from -2 to 2; levels from -20 to
    // 0 dB take a tenth of their range, 2 dB, and an axis from -22 to 2.
    const double margin = std::max(RESPONSE_MARGIN_DB, RESPONSE_MARGIN_SHARE * (highest - lowest));
    return {std::move(title), std::floor(lowest - margin), std::ceil(highest + margin), false};
}

// Needs the channel count as well as the index, since index 0 is Mono when alone and Left beside
// another. Each index above 0 reads as Right, which fits the one or two channels that measure()
// accepts.
std::string channelName(std::size_t ch, std::size_t channels)
{
    return channels == 1 ? "Mono" : ch == 0 ? "Left" : "Right";
}

// Uses the same limit as onAxis, so a level drawn at the bottom for being unmeasurable is not
// quoted as a number in the words.
std::string dbfsLevelText(double dbfs)
{
    return measurable(dbfs) ? dbfsText(dbfs, 1) : "none measurable";
}

// "31.5 Hz", "1,000 Hz": a band as it is named.
std::string bandName(const Band& b)
{
    return b.nominalHz == std::floor(b.nominalHz) ? hertzText(b.nominalHz) : figure(b.nominalHz, 1) + " Hz";
}

// `last` goes before the final part only: three parts with " and " read "a, b and c". A single
// part stands alone, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& last)
{
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            s.append(i + 1 == parts.size() ? last : std::string(", "));
        s.append(parts[i]);
    }
    return s;
}

// The indices of the PICTURE_NAMED strongest measurable levels, strongest first.
std::vector<std::size_t> strongest(const std::vector<double>& levels)
{
    // Holds indices, not levels, so that callers can turn each into its harmonic or band.
    // Unmeasurable levels are dropped before sorting, which also keeps NaN out of the comparison,
    // where it would break the ordering std::stable_sort needs.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (measurable(levels[i]))
            order.push_back(i);
    // Stable, so equal levels stay in index order and the lower harmonic or band is named first.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels[a] > levels[b]; });
    if (order.size() > PICTURE_NAMED)
        order.resize(PICTURE_NAMED);
    return order;
}

// Reads the single bin for this frequency, with no summing of neighbours. A frequency past the end
// of the spectrum gives minus infinity, which the callers then treat as not measurable.
double binDbfs(const std::vector<double>& power, double hz)
{
    const std::size_t k = binOf(hz);
    return k < power.size() ? units::powerDb(power[k]) : -std::numeric_limits<double>::infinity();
}

// One axis is fitted to the harmonics of all channels, so that the bars of left and right can be
// compared by height.
Picture harmonicsPicture(const ToneFigures& t)
{
    Picture p;
    p.title = "Harmonics of the " + hertzText(t.fundamentalHz) + " tone";
    std::vector<double> all;
    for (const ChannelTone& c : t.channels)
        for (const Figure& h : c.harmonicsDb)
            all.push_back(h.value);
    // Harmonics sit at whole numbers from 2, so half a slot at either end (from 1.5) leaves room
    // for the full group of bars at the first and last.
    p.x = {"Harmonic", 2.0 - HARMONIC_SLOT, HIGHEST_HARMONIC + HARMONIC_SLOT, false};
    p.y = {"dB against the fundamental", levelAxisLow(all), 0.0, false};
    p.description = "Bars of the harmonics H2 to H" + std::to_string(HIGHEST_HARMONIC) + " of the " +
                    hertzText(t.fundamentalHz) + " tone against its fundamental, in dB, from " + dbText(p.y.low, 0) +
                    " up.";
    for (std::size_t ch = 0; ch < t.channels.size(); ++ch) {
        PictureSeries s{channelName(ch, t.channels.size()), SeriesStyle::Bars, Scale::Left, ch, {}};
        std::vector<double> levels;
        for (std::size_t i = 0; i < HARMONICS; ++i) {
            // The level is kept as measured for the words, and only the point is raised to the
            // axis. Index 0 is H2, hence the i + 2 here and in the names below.
            levels.push_back(t.channels[ch].harmonicsDb[i].value);
            s.points.push_back({static_cast<double>(i + 2), onAxis(levels.back(), p.y)});
        }
        std::vector<std::string> named;
        for (const std::size_t i : strongest(levels))
            named.push_back(std::string("H").append(std::to_string(i + 2)).append(" at ").append(dbText(levels[i], 1)));
        p.description += " " + s.name + ": " +
                         (named.empty() ? std::string("none measurable") : "strongest " + joined(named, ", ")) + ".";
        p.series.push_back(std::move(s));
    }
    return p;
}

// A modulation product, or a tone, marked on the recorded spectrum.
struct Marked {
    // One name may cover a pair of sidebands. Their frequencies are read and marked separately
    // here, not summed as in the distortion figures.
    std::string name;
    std::vector<double> hz;
};

// Draws each channel's spectrum between the two frequencies, then the marks over it. It relies on
// averagedPowerPerBin, which measureFigures fills for the tone signals but not for noise.
Picture sidebandsPicture(const Measurement& m, std::string title, double lowHz, double highHz,
                         const std::vector<Marked>& marks)
{
    Picture p;
    p.title = std::move(title);
    p.x = {"Hz", lowHz, highHz, false};
    const auto first = binOf(lowHz);
    const auto last = binOf(highHz);
    // Only the bins in view decide the axis, over the same range as the curves below, so a weak
    // bin elsewhere in the spectrum can't lower it.
    std::vector<double> all;
    for (const std::vector<double>& power : m.averagedPowerPerBin)
        for (std::size_t k = first; k <= last && k < power.size(); ++k)
            all.push_back(units::powerDb(power[k]));
    p.y = {"dBFS RMS", levelAxisLow(all), 0.0, false};
    p.description = "The recorded spectrum from " + hertzText(lowHz) + " to " + hertzText(highHz) +
                    " in dBFS RMS per " + hertzText(BIN_HZ) + " bin, averaged over the blocks, from " + dbfsText(p.y.low, 0) +
                    " up, with the tones and their modulation products marked.";
    const std::size_t channels = m.averagedPowerPerBin.size();
    for (std::size_t ch = 0; ch < channels; ++ch) {
        const std::vector<double>& power = m.averagedPowerPerBin[ch];
        PictureSeries s{channelName(ch, channels) + " spectrum", SeriesStyle::Curve, Scale::Left, ch, {}};
        for (std::size_t k = first; k <= last && k < power.size(); ++k)
            s.points.push_back({static_cast<double>(k) * BIN_HZ, onAxis(units::powerDb(power[k]), p.y)});
        p.series.push_back(std::move(s));
        std::vector<std::string> said;
        for (const Marked& mark : marks) {
            std::vector<std::string> at;
            for (const double hz : mark.hz)
                at.push_back(hertzText(hz) + " " + dbfsLevelText(binDbfs(power, hz)));
            said.push_back(mark.name + " at " + joined(at, " and "));
        }
        p.description += " " + channelName(ch, channels) + ": " + joined(said, "; ") + ".";
    }
    // A mark is one series for all channels, so its name appears once and it carries no channel
    // number. With two channels, a pair of sidebands makes four points, channel by channel.
    for (const Marked& mark : marks) {
        PictureSeries s{mark.name, SeriesStyle::Marks, Scale::Left, std::nullopt, {}};
        for (const std::vector<double>& power : m.averagedPowerPerBin)
            for (const double hz : mark.hz)
                s.points.push_back({hz, onAxis(binDbfs(power, hz), p.y)});
        p.series.push_back(std::move(s));
    }
    return p;
}

// For 60 Hz and 7 kHz the axis runs from 6,820 to 7,180 Hz, with marks at 6,880, 6,940, 7,000,
// 7,060 and 7,120 Hz, which leaves one f1 of room outside the outermost pair.
Picture smptePicture(const Measurement& m, const SmpteFigures& f)
{
    const double f1 = f.lowHz;
    const double f2 = f.highHz;
    return sidebandsPicture(m, "Sidebands around the " + hertzText(f2) + " tone", f2 - SMPTE_SPAN_ORDERS * f1,
                            f2 + SMPTE_SPAN_ORDERS * f1,
                            {{"the tone", {f2}},
                             {"second order (f2 \u00B1 f1)", {f2 - f1, f2 + f1}},
                             {"third order (f2 \u00B1 2 f1)", {f2 - 2 * f1, f2 + 2 * f1}}});
}

// The axis has to reach from the low difference product to the one above both tones. For tones at
// 19 and 20 kHz, say, it would run from 500 Hz to 22 kHz, with products marked at 1, 18 and 21
// kHz.
Picture differenceFrequencyPicture(const Measurement& m, const DifferenceFrequencyFigures& f)
{
    const double f1 = f.lowHz;
    const double f2 = f.highHz;
    const double apart = f2 - f1;
    return sidebandsPicture(m, "Difference-frequency products of " + hertzText(f1) + " and " + hertzText(f2),
                            apart / 2, 2 * f2 - f1 + apart,
                            {{"the tones", {f1, f2}},
                             {"second order (f2 \u2212 f1)", {f2 - f1}},
                             {"third order (2 f1 \u2212 f2, 2 f2 \u2212 f1)", {2 * f1 - f2, 2 * f2 - f1}}});
}

// Where a curve over the bands is lowest and highest: "from -0.1 dB at
// 20 Hz to +0.1 dB at 1,000 Hz".
std::string rangeOverBands(const std::vector<double>& values, const std::function<std::string(double)>& text)
{
    // Indices of the finite values only: they lead back to the bands, so `values` must be in the
    // order of thirdOctaves() and no longer than it.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i]))
            at.push_back(i);
    if (at.empty())
        return "not measured";
    // Among equal values this takes the first as lowest and the last as highest, so a perfectly
    // flat curve reads from the first measured band to the last.
    const auto [lo, hi] = std::minmax_element(at.begin(), at.end(),
                                              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    const auto& bands = thirdOctaves();
    return "from " + text(values[*lo]) + " at " + bandName(bands[*lo]) + " to " + text(values[*hi]) + " at " +
           bandName(bands[*hi]);
}

// A picture over the third octaves, on a logarithmic axis in Hz.
Picture overThirdOctaves(std::string title)
{
    // Runs from the lower edge of the first band to the upper edge of the last, so points at the
    // band centres fall inside. The caller still has to set the vertical axis.
    Picture p;
    p.title = std::move(title);
    const auto& bands = thirdOctaves();
    p.x = {"Hz", bands.front().lowHz, bands.back().highHz, true};
    return p;
}

Picture noisePicture(const NoiseFigures& f)
{
    Picture p = overThirdOctaves("Response and coherence");
    const auto& bands = thirdOctaves();
    std::vector<double> all;
    for (const ChannelNoise& c : f.channels)
        for (const BandResponse& b : c.bands)
            all.push_back(b.magnitudeDb.value);
    p.y = responseAxis("dB", all);
    p.yRight = PictureAxis{"Coherence", COHERENCE_LOW, COHERENCE_HIGH, false};
    p.description = "The path's response against the exact noise, in third octaves from 20 Hz to 20 kHz, in dB, "
                    "and its coherence from 0 to 1.";
    // Held back until every response is in, so the series come as all responses on the left scale,
    // then all coherences on the right.
    std::vector<PictureSeries> coherences;
    for (std::size_t ch = 0; ch < f.channels.size(); ++ch) {
        const std::string name = channelName(ch, f.channels.size());
        PictureSeries response{name + " response", SeriesStyle::Curve, Scale::Left, ch, {}};
        PictureSeries coherence{name + " coherence", SeriesStyle::Curve, Scale::Right, ch, {}};
        std::vector<double> magnitudes;
        std::vector<double> coherent;
        for (std::size_t i = 0; i < THIRD_OCTAVE_BANDS; ++i) {
            const BandResponse& b = f.channels[ch].bands[i];
            // Every band goes into these lists, finite or not, so that a position stays a band
            // index for rangeOverBands. The points below skip what is not finite, as a response
            // has no bottom level to stand in for a missing one.
            magnitudes.push_back(b.magnitudeDb.value);
            coherent.push_back(b.coherence);
            if (std::isfinite(b.magnitudeDb.value))
                response.points.push_back({bands[i].centreHz, b.magnitudeDb.value});
            if (std::isfinite(b.coherence))
                coherence.points.push_back({bands[i].centreHz, b.coherence});
        }
        p.description += " " + name + ": the response " +
                         rangeOverBands(magnitudes, [](double v) { return units::dbChangeText(v, 2); }) +
                         "; the coherence " + rangeOverBands(coherent, [](double v) { return figure(v, 3); }) + ".";
        p.series.push_back(std::move(response));
        coherences.push_back(std::move(coherence));
    }
    for (PictureSeries& s : coherences)
        p.series.push_back(std::move(s));
    return p;
}

Picture squarePicture(const SquareFigures& f)
{
    Picture p;
    const double lowest = f.fundamentalHz;
    // The odd harmonics are 1, 3, 5 and so on, the last being twice their count less one: ten of
    // them would end at the 19th, 8,379 Hz for a 441 Hz square.
    const double highest = f.fundamentalHz * (2 * SQUARE_ODD_HARMONICS - 1);
    p.title = "Response at the square's odd harmonics";
    p.x = {"Hz", lowest * SQUARE_AXIS_BELOW, highest * SQUARE_AXIS_ABOVE, true};
    std::vector<double> all;
    for (const ChannelSquare& c : f.channels)
        for (const Figure& r : c.responseDb)
            all.push_back(r.value);
    p.y = responseAxis("dB", all);
    p.description = "The path's response at the " + hertzText(lowest) + " square's " +
                    std::to_string(SQUARE_ODD_HARMONICS) + " odd harmonics, " + hertzText(lowest) + " to " +
                    hertzText(highest) + ", in dB.";
    for (std::size_t ch = 0; ch < f.channels.size(); ++ch) {
        PictureSeries s{channelName(ch, f.channels.size()), SeriesStyle::Curve, Scale::Left, ch, {}};
        // One past the last index means nothing found yet. The comparisons below test for it
        // first, so r is not read at that index.
        std::size_t lo = SQUARE_ODD_HARMONICS;
        std::size_t hi = SQUARE_ODD_HARMONICS;
        const auto& r = f.channels[ch].responseDb;
        for (std::size_t i = 0; i < SQUARE_ODD_HARMONICS; ++i) {
            if (!std::isfinite(r[i].value))
                continue;
            s.points.push_back({lowest * static_cast<double>(2 * i + 1), r[i].value});
            if (lo == SQUARE_ODD_HARMONICS || r[i].value < r[lo].value)
                lo = i;
            if (hi == SQUARE_ODD_HARMONICS || r[i].value > r[hi].value)
                hi = i;
        }
        // Valid only for a harmonic that was found. The first finite value sets lo and hi
        // together, so the check of lo below covers both.
        const auto at = [&](std::size_t i) {
            return units::dbChangeText(r[i].value, 2) + " at " + hertzText(lowest * static_cast<double>(2 * i + 1));
        };
        p.description += " " + s.name + ": " +
                         (lo == SQUARE_ODD_HARMONICS ? std::string("not measured")
                                                     : "lowest " + at(lo) + ", highest " + at(hi)) +
                         ".";
        p.series.push_back(std::move(s));
    }
    return p;
}

// A channel's strongest bands in words.
std::string bandsText(const std::array<double, THIRD_OCTAVE_BANDS>& levels)
{
    // Call only when anyMeasurable holds for these levels; otherwise the list of names is empty
    // and the sentence breaks off after "at".
    const std::vector<double> v(levels.begin(), levels.end());
    std::vector<std::string> named;
    for (const std::size_t i : strongest(v))
        named.push_back(bandName(thirdOctaves()[i]) + " " + dbfsText(v[i], 1));
    return "strongest in the bands at " + joined(named, ", ");
}

bool anyMeasurable(const std::array<double, THIRD_OCTAVE_BANDS>& levels)
{
    return std::any_of(levels.begin(), levels.end(), measurable);
}

Picture residualPicture(const Measurement& m)
{
    Picture p = overThirdOctaves("Null residual beside the stimulus's floor");
    const auto& bands = thirdOctaves();
    std::vector<double> all;
    for (const ChannelResidual& r : m.residual) {
        // Residual and floor share one axis, fitted to both, since the picture is meant for
        // reading one against the other.
        all.insert(all.end(), r.bandsDbfs.begin(), r.bandsDbfs.end());
        all.insert(all.end(), r.floorBandsDbfs.begin(), r.floorBandsDbfs.end());
    }
    p.y = {"dBFS per third octave", levelAxisLow(all), 0.0, false};
    p.description = "What is left once the written frames through the fitted path are taken away, per third octave "
                    "from 20 Hz to 20 kHz in dBFS, from " +
                    dbfsText(p.y.low, 0) + " up, beside the floor that the 16-bit stimulus itself sets.";
    std::vector<PictureSeries> floors;
    for (std::size_t ch = 0; ch < m.residual.size(); ++ch) {
        const ChannelResidual& r = m.residual[ch];
        const std::string name = channelName(ch, m.residual.size());
        PictureSeries residual{name + " residual", SeriesStyle::Curve, Scale::Left, ch, {}};
        PictureSeries floor{name + " stimulus floor", SeriesStyle::Reference, Scale::Left, ch, {}};
        for (std::size_t i = 0; i < THIRD_OCTAVE_BANDS; ++i) {
            residual.points.push_back({bands[i].centreHz, onAxis(r.bandsDbfs[i], p.y)});
            floor.points.push_back({bands[i].centreHz, onAxis(r.floorBandsDbfs[i], p.y)});
        }
        // The figure in brackets is one value for the whole channel, unlike the levels before it,
        // which belong to single bands.
        const std::string residualWords =
            anyMeasurable(r.bandsDbfs) ? "the residual " + bandsText(r.bandsDbfs) + " (" +
                                             dbText(r.relativeDb.value, 1) + " against the recording)"
                                       : std::string("no residual in any band");
        // For noise, measureFigures sets every floor band to minus infinity, which leads to the
        // second wording here.
        const std::string floorWords = anyMeasurable(r.floorBandsDbfs)
                                           ? "the stimulus floor " + bandsText(r.floorBandsDbfs)
                                           : std::string("no floor of its own: the noise is known sample for sample");
        p.description += " " + name + ": " + residualWords + "; " + floorWords + ".";
        p.series.push_back(std::move(residual));
        // Without a measurable band the floor would be a line along the bottom of the axis that
        // looks like a real level, so it is left out.
        if (anyMeasurable(r.floorBandsDbfs))
            floors.push_back(std::move(floor));
    }
    for (PictureSeries& s : floors)
        p.series.push_back(std::move(s));
    return p;
}

} // namespace

// Any outcome but Measured gives no pictures, even though the alignment may be partly filled in by
// then. measureFigures sets at most one of the signal's figures, so the order of the tests below
// does not matter.
std::vector<Picture> picturesOf(const Measurement& m)
{
    if (m.outcome != Outcome::Measured)
        return {};
    std::vector<Picture> pictures;
    if (m.tone)
        pictures.push_back(harmonicsPicture(*m.tone));
    else if (m.smpte)
        pictures.push_back(smptePicture(m, *m.smpte));
    else if (m.differenceFrequency)
        pictures.push_back(differenceFrequencyPicture(m, *m.differenceFrequency));
    else if (m.noise)
        pictures.push_back(noisePicture(*m.noise));
    else if (m.square)
        pictures.push_back(squarePicture(*m.square));
    // The residual comes last and applies to every signal; with no channels it would be axes
    // without a curve.
    if (!m.residual.empty())
        pictures.push_back(residualPicture(m));
    return pictures;
}

} // namespace sonivex::measure
