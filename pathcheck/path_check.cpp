#include "pathcheck/path_check.h"

#include "pathcheck/alignment.h"
#include "pathcheck/follower.h"
#include "pathcheck/residual.h"
#include "pathcheck/spectrum.h"
#include "synth/synth.h"
#include "units/decibels.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace sonivex::pathcheck {

namespace {

using detail::CHANNELS;
using detail::FollowedChannel;
using detail::NOT_PLACED;
using detail::PerChannel;
using detail::PlanarView;
using detail::Reference;

// Fit shares this close are one fit told apart only by the FFT's rounding
// (about 1e-13 at these sizes); a frame changed in a second of signal moves
// a share by far more.
constexpr double SHARE_TIE = 1e-9;

class Recording {
public:
    explicit Recording(std::span<const float> interleaved)
    {
        const std::size_t frames = interleaved.size() / CHANNELS;
        for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
            samples_[ch].resize(frames);
            for (std::size_t f = 0; f < frames; ++f)
                samples_[ch][f] = interleaved[f * CHANNELS + ch];
        }
    }

    std::size_t frames() const { return samples_[0].size(); }
    std::span<const float> channel(std::size_t ch) const { return samples_[ch]; }
    float sample(std::size_t frame, std::size_t ch) const { return samples_[ch][frame]; }
    // Silent in either channel: PipeWire, which keeps each channel apart,
    // was seen to leave one channel silent for a cycle while the other
    // played on.
    bool silent(std::size_t frame) const { return sample(frame, 0) == 0.0f || sample(frame, 1) == 0.0f; }
    PlanarView view(std::size_t begin, std::size_t length) const
    {
        return {channel(0).subspan(begin, length), channel(1).subspan(begin, length)};
    }

private:
    PerChannel<std::vector<float>> samples_;
};

// The written frames [from, to] as part of a signal that repeats: its
// period (0 where it does not repeat within them) and how far either way
// the written frames go on repeating it.
struct Periodic {
    std::size_t period = 0;
    std::size_t begin = 0;
    std::size_t end = 0; // one past the last
};

Periodic periodicAround(std::span<const Frame> w, std::size_t from, std::size_t to)
{
    const auto repeats = [&](std::size_t p) {
        for (std::size_t i = from; i + p <= to; ++i)
            if (!(w[i] == w[i + p]))
                return false;
        return true;
    };
    Periodic out;
    for (std::size_t p = 1; 2 * p <= to + 1 - from && out.period == 0; ++p)
        if (repeats(p))
            out.period = p;
    if (out.period == 0)
        return out;
    out.begin = from;
    while (out.begin > 0 && w[out.begin - 1] == w[out.begin - 1 + out.period])
        --out.begin;
    out.end = to + 1;
    while (out.end < w.size() && w[out.end] == w[out.end - out.period])
        ++out.end;
    return out;
}

// One channel of the written frames in full scale, as the recording holds
// them.
std::vector<double> fullScale(std::span<const Frame> written, std::size_t ch)
{
    std::vector<double> v(written.size());
    std::transform(written.begin(), written.end(), v.begin(),
                   [ch](const Frame& f) { return f[ch] / static_cast<double>(INT16_FULL_SCALE); });
    return v;
}

// What a recorded sample is compared with: the written one times the
// stream volume, and times a further factor per channel where one shows.
struct Model {
    std::optional<ChannelGains> factor;

    double gain(const PathCheckInput& in, std::size_t ch) const
    {
        return in.streamVolume[ch] * (factor ? (*factor)[ch] : 1.0);
    }
    // The gains the server applied, each with its own rounding.
    int stages() const { return factor ? 2 : 1; }
};

// How far a sample may lie from x * gain: nothing at a gain of exactly 1,
// which no server rounds, else the sink's precision for the model's gains.
double toleranceFor(const PathCheckInput& in, double x, double gain, const Model& m)
{
    return gain == 1.0 ? 0.0 : sampleTolerance(in.sinkPrecision, x, gain, m.stages());
}

// What the path makes of the written frames under the model, per channel,
// with the tolerance its rounding leaves.
PerChannel<detail::ChannelExpectation> expectations(const PathCheckInput& in, const Model& m)
{
    PerChannel<detail::ChannelExpectation> e;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double g = m.gain(in, ch);
        e[ch].due = fullScale(in.written, ch);
        e[ch].tolerance.reserve(in.written.size());
        for (double& x : e[ch].due) {
            e[ch].tolerance.push_back(toleranceFor(in, x, g, m));
            x *= g;
        }
    }
    return e;
}

// Where each recorded frame was placed among the written frames, per
// channel, and the silences and jumps on the way.
struct Placement {
    PerChannel<std::vector<std::ptrdiff_t>> writtenAt;
    std::vector<Dropout> dropouts;
    std::vector<Skip> skips;
};

// One list of dropouts from each channel's: where the silences of the two
// overlap, one dropout of both channels.
std::vector<Dropout> mergedDropouts(const PerChannel<FollowedChannel>& f)
{
    std::vector<Dropout> all;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch)
        for (Dropout d : f[ch].dropouts) {
            d.channels = ch == 0 ? Channels::Left : Channels::Right;
            all.push_back(d);
        }
    std::sort(all.begin(), all.end(), [](const Dropout& a, const Dropout& b) { return a.atFrame < b.atFrame; });
    std::vector<Dropout> out;
    for (const Dropout& d : all) {
        Dropout* last = out.empty() ? nullptr : &out.back();
        if (last == nullptr || d.atFrame >= last->atFrame + last->frames) {
            out.push_back(d);
            continue;
        }
        last->channels = Channels::Both;
        last->frames = std::max(last->atFrame + last->frames, d.atFrame + d.frames) - last->atFrame;
    }
    return out;
}

// One list of skips: the same jump at the same frame in both channels is
// one.
std::vector<Skip> mergedSkips(const PerChannel<FollowedChannel>& f)
{
    std::vector<Skip> out;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch)
        for (const Skip& k : f[ch].skips) {
            const auto same = std::find_if(out.begin(), out.end(), [&](const Skip& other) {
                return other.atFrame == k.atFrame && other.frames == k.frames;
            });
            if (same != out.end())
                same->channels = Channels::Both;
            else
                out.push_back({k.atFrame, k.frames, ch == 0 ? Channels::Left : Channels::Right});
        }
    std::stable_sort(out.begin(), out.end(), [](const Skip& a, const Skip& b) { return a.atFrame < b.atFrame; });
    return out;
}

// The recording followed channel by channel under the model, the right
// locked as near the left as it matches; nothing where either channel does
// not carry the written samples.
std::optional<Placement> follow(const Recording& r, const PathCheckInput& in, const Model& m, std::size_t first,
                                std::size_t last, std::ptrdiff_t preferredOffset)
{
    const PerChannel<detail::ChannelExpectation> e = expectations(in, m);
    PerChannel<FollowedChannel> f;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        auto followed = detail::followChannel(r.channel(ch), e[ch], first, last, preferredOffset);
        if (!followed)
            return std::nullopt;
        f[ch] = std::move(*followed);
        const auto placed = std::find_if(f[ch].writtenAt.begin(), f[ch].writtenAt.end(),
                                         [](std::ptrdiff_t w) { return w != NOT_PLACED; });
        if (placed != f[ch].writtenAt.end())
            preferredOffset = *placed - (placed - f[ch].writtenAt.begin());
    }
    return Placement{{std::move(f[0].writtenAt), std::move(f[1].writtenAt)}, mergedDropouts(f), mergedSkips(f)};
}

// Every sample compared, per channel: recorded, written and where in the
// written frames.
struct Compared {
    PerChannel<std::vector<float>> recorded;
    PerChannel<std::vector<std::int16_t>> written;
    PerChannel<std::vector<std::size_t>> writtenAt;

    // The written sample in full scale, as the recording holds it.
    double x(std::size_t ch, std::size_t i) const { return written[ch][i] / static_cast<double>(INT16_FULL_SCALE); }
    bool exact = true;
    std::size_t exactFrames = 0;

    std::size_t samples() const { return recorded[0].size() + recorded[1].size(); }
};

Compared gather(const Recording& r, const PathCheckInput& in, const Placement& p)
{
    Compared c;
    for (std::size_t f = 0; f < r.frames(); ++f) {
        std::size_t exactSamples = 0;
        for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
            const std::ptrdiff_t at = p.writtenAt[ch][f];
            if (at == NOT_PLACED)
                continue;
            const std::int16_t s = in.written[static_cast<std::size_t>(at)][ch];
            const float heard = r.sample(f, ch);
            const bool exact = heard == static_cast<float>(s) / INT16_FULL_SCALE;
            exactSamples += exact ? 1 : 0;
            c.exact = c.exact && exact;
            c.recorded[ch].push_back(heard);
            c.written[ch].push_back(s);
            c.writtenAt[ch].push_back(static_cast<std::size_t>(at));
        }
        c.exactFrames += exactSamples == CHANNELS ? 1 : 0;
    }
    return c;
}

// The counts of a placement: frames compared in both channels, frames of
// sound neither compared nor in a dropout, where the heard frames lie in
// the written ones and how many places hold the same.
void settle(PathCheck& out, const PathCheckInput& in, const Placement& p, std::size_t first, std::size_t last)
{
    out.dropouts = p.dropouts;
    out.skips = p.skips;
    std::vector<bool> inDropout(p.writtenAt[0].size(), false);
    for (const Dropout& d : p.dropouts)
        std::fill_n(inDropout.begin() + static_cast<std::ptrdiff_t>(d.atFrame), d.frames, true);
    std::ptrdiff_t lowest = std::numeric_limits<std::ptrdiff_t>::max();
    std::ptrdiff_t highest = -1;
    for (std::size_t f = first; f <= last; ++f) {
        const bool placed = p.writtenAt[0][f] != NOT_PLACED && p.writtenAt[1][f] != NOT_PLACED;
        if (placed) {
            if (out.framesCompared++ == 0)
                out.firstHeardWrittenFrame = static_cast<std::size_t>(p.writtenAt[0][f]);
        } else if (!inDropout[f]) {
            ++out.framesNotLocated;
        }
        for (std::size_t ch = 0; ch < CHANNELS; ++ch)
            if (p.writtenAt[ch][f] != NOT_PLACED) {
                lowest = std::min(lowest, p.writtenAt[ch][f]);
                highest = std::max(highest, p.writtenAt[ch][f]);
            }
    }
    out.equallyFittingOffsets = 1;
    if (highest < lowest)
        return;
    // Every place a whole number of periods away inside the part that
    // repeats holds the same frames.
    const auto from = static_cast<std::size_t>(lowest);
    const auto to = static_cast<std::size_t>(highest);
    const Periodic repeating = periodicAround(in.written, from, to);
    out.periodFrames = repeating.period;
    if (repeating.period != 0)
        out.equallyFittingOffsets = (from - repeating.begin) / repeating.period +
                                    (repeating.end - 1 - to) / repeating.period + 1;
}

// The samples farther from what the model makes of their written sample
// than the sink's precision allows.
std::size_t samplesBeyond(const Compared& c, const PathCheckInput& in, const Model& m)
{
    std::size_t beyond = 0;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double g = m.gain(in, ch);
        for (std::size_t i = 0; i < c.recorded[ch].size(); ++i) {
            const double x = c.x(ch, i);
            if (std::abs(c.recorded[ch][i] - x * g) > toleranceFor(in, x, g, m))
                ++beyond;
        }
    }
    return beyond;
}

// How far the least-squares factor of a channel may lie from the true one
// when every sample lies within its tolerance of the true product: the
// tolerances weighted as the fit weighs the samples.
double factorUncertainty(const Compared& c, const PathCheckInput& in, std::size_t ch, const Model& m)
{
    const double stream = in.streamVolume[ch];
    const double g = m.gain(in, ch);
    double weighted = 0.0;
    double energy = 0.0;
    for (std::size_t i = 0; i < c.recorded[ch].size(); ++i) {
        const double x = c.x(ch, i);
        weighted += toleranceFor(in, x, g, m) * std::abs(x * stream);
        energy += x * stream * x * stream;
    }
    return energy > 0.0 ? weighted / energy : 0.0;
}

// Whether the measured factor is more than the stream volume's own
// rounding makes.
bool factorShows(const Compared& c, const PathCheckInput& in, const ChannelGains& factor)
{
    for (std::size_t ch = 0; ch < CHANNELS; ++ch)
        if (std::abs(factor[ch] - 1.0) > factorUncertainty(c, in, ch, Model{}))
            return true;
    return false;
}

// Whether the device's volume is the measured factor: within PulseAudio's
// volume steps, where it multiplies the device's volume into the stream's,
// and within the factor's own uncertainty.
bool deviceExplains(const Compared& c, const PathCheckInput& in, const ChannelGains& factor,
                    const ChannelGains& device)
{
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double d = device[ch];
        const double steps = std::abs(d) * combinedVolumeStepBound(in.streamVolume[ch], d);
        if (std::abs(factor[ch] - d) > steps + factorUncertainty(c, in, ch, Model{factor}))
            return false;
    }
    return true;
}

ChannelGains leastSquaresFactor(const Compared& c, const PathCheckInput& in)
{
    ChannelGains factor;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double stream = in.streamVolume[ch];
        double cross = 0.0;
        double energy = 0.0;
        for (std::size_t i = 0; i < c.recorded[ch].size(); ++i) {
            const double x = c.x(ch, i) * stream;
            cross += c.recorded[ch][i] * x;
            energy += x * x;
        }
        factor[ch] = energy > 0.0 ? cross / energy : 0.0;
    }
    return factor;
}

// What the recording holds beyond what the model makes of the written
// samples: each sample's difference less the tolerance the sink's rounding
// allows it, so that rounding counts for nothing; its energy, how much of
// that follows the written signal, and the largest difference.
struct Beyond {
    detail::Following following;
    double largest = 0.0;
};

Beyond beyondModel(const Compared& c, const PathCheckInput& in, const Model& m)
{
    Beyond b;
    std::vector<double> rest;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double g = m.gain(in, ch);
        const std::vector<double> written = fullScale(in.written, ch);
        rest.resize(c.recorded[ch].size());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const double x = c.x(ch, i);
            const double d = c.recorded[ch][i] - x * g;
            b.largest = std::max(b.largest, std::abs(d));
            rest[i] = std::copysign(std::max(std::abs(d) - toleranceFor(in, x, g, m), 0.0), d);
        }
        const detail::Following f = detail::followingWritten(rest, written, c.writtenAt[ch], g);
        b.following.residualEnergy += f.residualEnergy;
        b.following.explainedEnergy += f.explainedEnergy;
    }
    return b;
}

// The verdict on the samples compared, against what the model makes of the
// written samples.
void judge(PathCheck& out, const PathCheckInput& in, const Compared& c, const Model& m)
{
    out.samplesCompared = c.samples();
    out.measuredFactor = leastSquaresFactor(c, in);
    out.factorShows = m.factor.has_value();
    out.framesExact = c.exactFrames;
    if (c.exact) {
        out.verdict = Verdict::Exact;
        return;
    }
    const std::size_t beyond = samplesBeyond(c, in, m);
    if (beyond == 0) {
        out.verdict = out.factorShows ? Verdict::Scaled : Verdict::UnchangedApartFromStreamVolume;
        if (out.factorShows && in.deviceVolume)
            out.deviceVolumeExplains = deviceExplains(c, in, out.measuredFactor, *in.deviceVolume);
        return;
    }
    const Beyond b = beyondModel(c, in, m);
    out.samplesBeyondPrecision = beyond;
    out.residualLevelDbfs = units::rmsDbfs(b.following.residualEnergy, out.samplesCompared);
    out.largestDifferenceDbfs = units::amplitudeDb(b.largest);
    out.residualFollowingShare = b.following.residualEnergy > 0.0
                                     ? std::min(1.0, b.following.explainedEnergy / b.following.residualEnergy)
                                     : 0.0;
    const bool spread =
        static_cast<double>(beyond) >= MIXED_MIN_SAMPLE_SHARE * static_cast<double>(out.samplesCompared);
    out.verdict =
        out.residualFollowingShare < MIXED_MAX_FOLLOWING_SHARE && spread ? Verdict::Mixed : Verdict::Processed;
}

void judgeWithoutAlignment(PathCheck& out, const PathCheckInput& in)
{
    out.spectrumSimilarity = spectrumSimilarity(spectraOf(in.written, in.recording, in.recordingRateHz));
    out.verdict = out.spectrumSimilarity >= SPECTRUM_MIN_SIMILARITY ? Verdict::Resampled : Verdict::NotHeard;
}

// The sound between the first and last sound: its longest stretch between
// runs of at least MIN_DROPOUT_FRAMES frames silent in either channel, and
// those runs, as dropouts of the channels silent throughout.
struct Sound {
    std::size_t begin = 0;
    std::size_t end = 0; // one past the longest stretch's last frame
    std::vector<Dropout> dropouts;

    std::size_t length() const { return end - begin; }
};

Sound soundBetween(const Recording& r, std::size_t first, std::size_t last)
{
    Sound s;
    std::size_t begin = first;
    const auto stretchEnds = [&](std::size_t end) {
        if (end - begin > s.length()) {
            s.begin = begin;
            s.end = end;
        }
    };
    for (std::size_t f = first; f <= last;) {
        if (!r.silent(f)) {
            ++f;
            continue;
        }
        std::size_t run = 0;
        bool left = true;
        bool right = true;
        for (; r.silent(f + run); ++run) {
            left = left && r.sample(f + run, 0) == 0.0f;
            right = right && r.sample(f + run, 1) == 0.0f;
        }
        if (run >= MIN_DROPOUT_FRAMES) {
            stretchEnds(f);
            s.dropouts.push_back({f, run, left == right ? Channels::Both : left ? Channels::Left : Channels::Right});
            begin = f + run;
        }
        f += run;
    }
    stretchEnds(last + 1);
    return s;
}

// Of the best fit shares for written starts 0, 1, ..., the start nearest
// `preferred`, counting as one fit those told apart only by the FFT's
// rounding.
std::ptrdiff_t bestStart(const std::vector<double>& shares, std::ptrdiff_t preferred)
{
    const double best = *std::max_element(shares.begin(), shares.end());
    std::optional<std::ptrdiff_t> chosen;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const auto start = static_cast<std::ptrdiff_t>(i);
        if (shares[i] >= best - SHARE_TIE && (!chosen || std::abs(start - preferred) < std::abs(*chosen - preferred)))
            chosen = start;
    }
    return *chosen;
}

// The longest stretch placed at `offset` (written frame = recorded frame +
// offset), with the sound's dropouts.
Placement placementOf(const Sound& sound, std::ptrdiff_t offset, std::size_t frames)
{
    Placement p;
    for (auto& ch : p.writtenAt) {
        ch.assign(frames, NOT_PLACED);
        for (std::size_t f = sound.begin; f < sound.end; ++f)
            ch[f] = static_cast<std::ptrdiff_t>(f) + offset;
    }
    p.dropouts = sound.dropouts;
    return p;
}

} // namespace

PathCheck checkPath(const PathCheckInput& in)
{
    if (in.written.empty())
        throw std::invalid_argument("checkPath: no written frames");
    PathCheck out;
    out.streamVolume = in.streamVolume;
    out.deviceVolume = in.deviceVolume;
    out.deviceVolumeAfterRecording = in.deviceVolumeAfterRecording;
    out.sinkPrecision = in.sinkPrecision;
    out.recordingRateHz = in.recordingRateHz;

    const Recording r(in.recording);
    out.recordedFrames = r.frames();
    const double energy = std::transform_reduce(in.recording.begin(), in.recording.end(), 0.0, std::plus<>(),
                                                [](double v) { return v * v; });
    out.recordedLevelDbfs = units::rmsDbfs(energy, r.frames() * CHANNELS);
    std::size_t first = 0;
    while (first < r.frames() && r.silent(first))
        ++first;
    if (first == r.frames()) {
        out.leadingSilentFrames = r.frames();
        return out;
    }
    std::size_t last = r.frames() - 1;
    while (r.silent(last))
        --last;
    out.leadingSilentFrames = first;
    out.trailingSilentFrames = r.frames() - 1 - last;
    if (in.recordingRateHz != synth::SAMPLE_RATE_HZ) {
        judgeWithoutAlignment(out, in);
        return out;
    }
    const std::size_t span = last + 1 - first;
    if (span >= in.written.size())
        throw std::invalid_argument("checkPath: the written frames given do not cover the recording");
    // Where the signal repeats, of the places that hold the same frames the
    // one that leaves the whole recording most room in the written frames.
    const std::ptrdiff_t centred =
        static_cast<std::ptrdiff_t>((in.written.size() - span) / 2) - static_cast<std::ptrdiff_t>(first);
    if (const auto p = follow(r, in, Model{}, first, last, centred)) {
        out.aligned = true;
        settle(out, in, *p, first, last);
        judge(out, in, gather(r, in, *p), Model{});
        return out;
    }

    // Not the written samples at the stream volume: lined up by
    // correlation, the longest stretch between dropouts at every whole and
    // every half frame, to tell a path that keeps the frames from one that
    // moves the samples between them. Without a follower to carry the
    // placement across a dropout, the other stretches are not compared.
    const Reference w({fullScale(in.written, 0), fullScale(in.written, 1)});
    const Sound sound = soundBetween(r, first, last);
    const PlanarView v = r.view(sound.begin, sound.length());
    const std::vector<double> shares = detail::fitShares(v, w, 0, w.size() - sound.length());
    const Reference half = detail::halfFrameLater(w);
    const std::vector<double> halves = detail::fitShares(v, half, 0, half.size() - sound.length());
    out.wholeFrameFit = *std::max_element(shares.begin(), shares.end());
    out.halfFrameFit = *std::max_element(halves.begin(), halves.end());
    if (out.wholeFrameFit < ALIGNED_MIN_FIT || out.halfFrameFit >= out.wholeFrameFit) {
        judgeWithoutAlignment(out, in);
        return out;
    }
    out.aligned = true;
    const auto begin = static_cast<std::ptrdiff_t>(sound.begin);
    const std::ptrdiff_t offset = bestStart(shares, begin + centred) - begin;
    const Placement lined = placementOf(sound, offset, r.frames());
    const Compared c = gather(r, in, lined);
    const ChannelGains factor = leastSquaresFactor(c, in);
    const Model m = factorShows(c, in, factor) ? Model{factor} : Model{};
    // A further gain on the way: followed again at that gain.
    if (m.factor)
        if (const auto p = follow(r, in, m, first, last, offset)) {
            settle(out, in, *p, first, last);
            judge(out, in, gather(r, in, *p), m);
            return out;
        }
    settle(out, in, lined, first, last);
    judge(out, in, c, m);
    return out;
}

} // namespace sonivex::pathcheck
