#include "pathcheck/path_check.h"

#include "pathcheck/alignment.h"
#include "pathcheck/residual.h"
#include "pathcheck/spectrum.h"
#include "synth/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sonivex::pathcheck {

namespace {

using detail::CHANNELS;
using detail::PerChannel;
using detail::PlanarView;
using detail::WrittenSignal;

constexpr double DB_PER_POWER_DECADE = 10.0;
constexpr double DB_PER_AMPLITUDE_DECADE = 20.0;
// The gains a sample went through: the stream volume alone, or that and a
// further factor.
constexpr int BAR_GAINS = 1;
constexpr int SCALED_GAINS = 2;
// Fit shares this close are one fit told apart only by the FFT's rounding
// (about 1e-13 at these sizes); a frame changed in a second of signal moves
// a share by far more.
constexpr double SHARE_TIE = 1e-9;
// A piece stays where it continues its neighbour unless another place
// explains this much more of its power.
constexpr double CONTINUITY_SLACK = 0.01;
// The longest stretch is lined up by the best of this many parts of this
// many frames, spread over it (by itself when not twice as long): long
// enough for noise to fit one place only and a tone to fit whole frames
// clearly better than half ones.
constexpr std::size_t ANCHOR_CHUNKS = 3;
constexpr std::size_t ANCHOR_FRAMES = 16'384;

// Recorded frames [begin, end), which hold written frames [begin + offset,
// end + offset).
struct Stretch {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::ptrdiff_t offset = 0;

    std::size_t length() const { return end - begin; }
    std::size_t writtenBegin() const { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(begin) + offset); }
};

double levelDbfs(double energy, std::size_t samples)
{
    if (samples == 0 || energy <= 0.0)
        return -std::numeric_limits<double>::infinity();
    return DB_PER_POWER_DECADE * std::log10(energy / static_cast<double>(samples));
}

double gainOf(const ChannelGains& g, std::size_t ch)
{
    return ch == 0 ? g.left : g.right;
}

void setGain(ChannelGains& g, std::size_t ch, double v)
{
    (ch == 0 ? g.left : g.right) = v;
}

class Recording {
public:
    explicit Recording(std::span<const float> interleaved) : interleaved_(interleaved)
    {
        for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
            values_[ch].resize(frames());
            for (std::size_t f = 0; f < frames(); ++f)
                values_[ch][f] = sample(f, ch);
        }
    }

    std::size_t frames() const { return interleaved_.size() / CHANNELS; }
    float sample(std::size_t frame, std::size_t ch) const { return interleaved_[frame * CHANNELS + ch]; }
    // Silent in either channel: PipeWire, which keeps each channel apart,
    // was seen to leave one channel silent for a cycle while the other
    // played on.
    bool silent(std::size_t frame) const { return sample(frame, 0) == 0.0f || sample(frame, 1) == 0.0f; }
    PlanarView view(const Stretch& s) const
    {
        return {std::span<const double>(values_[0]).subspan(s.begin, s.length()),
                std::span<const double>(values_[1]).subspan(s.begin, s.length())};
    }
    double energy() const
    {
        double e = 0.0;
        for (const auto& ch : values_)
            for (const double v : ch)
                e += v * v;
        return e;
    }

private:
    std::span<const float> interleaved_;
    PerChannel<std::vector<double>> values_;
};

WrittenSignal writtenSignal(std::span<const Frame> frames)
{
    PerChannel<std::vector<std::int16_t>> s;
    for (auto& ch : s)
        ch.reserve(frames.size());
    for (const Frame& f : frames) {
        s[0].push_back(f.left);
        s[1].push_back(f.right);
    }
    return WrittenSignal(std::move(s));
}

// The stretches of sound between the first and last sound, parted by runs
// of at least MIN_DROPOUT_FRAMES silent frames.
std::vector<Stretch> stretchesOfSound(const Recording& r, std::size_t first, std::size_t last)
{
    std::vector<Stretch> stretches;
    std::size_t begin = first;
    for (std::size_t f = first; f <= last;) {
        if (!r.silent(f)) {
            ++f;
            continue;
        }
        std::size_t run = 0;
        while (r.silent(f + run))
            ++run;
        if (run >= MIN_DROPOUT_FRAMES) {
            stretches.push_back({begin, f, 0});
            begin = f + run;
        }
        f += run;
    }
    stretches.push_back({begin, last + 1, 0});
    return stretches;
}

void judgeWithoutAlignment(PathCheck& out, const PathCheckInput& in)
{
    out.spectrumSimilarity = spectrumSimilarity(spectraOf(in.written, in.recording, in.recordingRateHz));
    out.verdict = out.spectrumSimilarity >= SPECTRUM_MIN_SIMILARITY ? Verdict::Resampled : Verdict::NotHeard;
}

// Of the best fit shares for starts lo, lo + 1, ..., the start nearest
// `preferred`, counting as one fit those told apart only by the FFT's
// rounding.
std::ptrdiff_t bestStart(const std::vector<double>& shares, std::ptrdiff_t preferred, std::ptrdiff_t lo = 0)
{
    const double best = *std::max_element(shares.begin(), shares.end());
    std::optional<std::ptrdiff_t> chosen;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const std::ptrdiff_t start = lo + static_cast<std::ptrdiff_t>(i);
        if (shares[i] >= best - SHARE_TIE && (!chosen || std::abs(start - preferred) < std::abs(*chosen - preferred)))
            chosen = start;
    }
    return *chosen;
}

// The best offset for `s` among written starts [lo, hi], clamped to where
// it fits (nearest the start `preferred` among alike fits), or none if it
// fits nowhere.
std::optional<std::ptrdiff_t> bestOffset(const Recording& r, const WrittenSignal& w, const Stretch& s,
                                         std::ptrdiff_t lo, std::ptrdiff_t hi, std::ptrdiff_t preferred)
{
    const auto lastStart = static_cast<std::ptrdiff_t>(w.size()) - static_cast<std::ptrdiff_t>(s.length());
    lo = std::max<std::ptrdiff_t>(lo, 0);
    hi = std::min(hi, lastStart);
    if (lo > hi)
        return std::nullopt;
    const std::vector<double> shares =
        detail::fitShares(r.view(s), w.reference(), static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
    return bestStart(shares, preferred, lo) - static_cast<std::ptrdiff_t>(s.begin);
}

// Offsets at which the stretch's written frames differ from those at its
// own offset by no more than the recording differs from them: a^2 D <= R,
// with D the exact squared distance of the written frames and R the
// recording's residual at its own offset.
std::size_t equallyFittingOffsets(const WrittenSignal& w, const Stretch& s, const detail::DirectFit& fit)
{
    const std::size_t start = s.writtenBegin();
    const std::size_t lastStart = w.size() - s.length();
    const PerChannel<std::span<const std::int16_t>> own{w.integers(0).subspan(start, s.length()),
                                                         w.integers(1).subspan(start, s.length())};
    const PerChannel<std::vector<std::int64_t>> cross = detail::correlateExactly(own, w, 0, lastStart);
    constexpr double SQUARED_FULL_SCALE = static_cast<double>(INT16_FULL_SCALE) * INT16_FULL_SCALE;
    std::size_t count = 0;
    for (std::size_t o = 0; o <= lastStart; ++o) {
        double distance = 0.0;
        for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
            const std::int64_t d = w.integerEnergy(ch, start, s.length()) + w.integerEnergy(ch, o, s.length()) -
                                   2 * cross[ch][o];
            distance += fit.gain[ch] * fit.gain[ch] * static_cast<double>(d) / SQUARED_FULL_SCALE;
        }
        if (distance <= fit.residualEnergy)
            ++count;
    }
    return count;
}

// Every sample compared, per channel: recorded, written (full scale) and
// where in the written frames.
struct Compared {
    PerChannel<std::vector<double>> recorded;
    PerChannel<std::vector<double>> written;
    std::vector<std::size_t> writtenAt;
    std::size_t exactFrames = 0;
};

Compared gather(const Recording& r, const WrittenSignal& w, const std::vector<Stretch>& stretches)
{
    Compared c;
    for (const Stretch& s : stretches) {
        for (std::size_t f = s.begin; f < s.end; ++f) {
            const std::size_t at = s.writtenBegin() + (f - s.begin);
            bool exact = true;
            for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
                const float heard = r.sample(f, ch);
                const float due = static_cast<float>(w.integers(ch)[at]) / INT16_FULL_SCALE;
                exact = exact && heard == due;
                c.recorded[ch].push_back(heard);
                c.written[ch].push_back(w.values(ch)[at]);
            }
            c.writtenAt.push_back(at);
            c.exactFrames += exact ? 1 : 0;
        }
    }
    return c;
}

// How far a sample may lie from x * gain: nothing at a gain of exactly 1,
// which no server rounds, else the sink's precision for `gains` gains.
double toleranceFor(const PathCheckInput& in, double x, double gain, int gains)
{
    return gain == 1.0 ? 0.0 : sampleTolerance(in.sinkPrecision, x, gain, gains);
}

// The samples farther from their written sample times the stream volume
// times `factor` than the sink's precision allows with `gains` gains.
std::size_t samplesBeyond(const Compared& c, const PathCheckInput& in, const ChannelGains& factor, int gains)
{
    std::size_t beyond = 0;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double g = gainOf(in.streamVolume, ch) * gainOf(factor, ch);
        for (std::size_t i = 0; i < c.recorded[ch].size(); ++i) {
            const double x = c.written[ch][i];
            if (std::abs(c.recorded[ch][i] - x * g) > toleranceFor(in, x, g, gains))
                ++beyond;
        }
    }
    return beyond;
}

// How far the least-squares factor of a channel may lie from the true one
// when every sample lies within its tolerance of the true product: the
// tolerances weighted as the fit weighs the samples.
double factorUncertainty(const Compared& c, const PathCheckInput& in, std::size_t ch, double factor, int gains)
{
    const double stream = gainOf(in.streamVolume, ch);
    double weighted = 0.0;
    double energy = 0.0;
    for (std::size_t i = 0; i < c.recorded[ch].size(); ++i) {
        const double x = c.written[ch][i];
        weighted += toleranceFor(in, x, stream * factor, gains) * std::abs(x * stream);
        energy += x * stream * x * stream;
    }
    return energy > 0.0 ? weighted / energy : 0.0;
}

// Whether the measured factor is more than the bar's own rounding makes.
bool factorShows(const Compared& c, const PathCheckInput& in, const ChannelGains& factor)
{
    for (std::size_t ch = 0; ch < CHANNELS; ++ch)
        if (std::abs(gainOf(factor, ch) - 1.0) > factorUncertainty(c, in, ch, 1.0, BAR_GAINS))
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
        const double d = gainOf(device, ch);
        const double steps = std::abs(d) * combinedVolumeStepBound(gainOf(in.streamVolume, ch), d);
        if (std::abs(gainOf(factor, ch) - d) > steps + factorUncertainty(c, in, ch, gainOf(factor, ch), SCALED_GAINS))
            return false;
    }
    return true;
}

ChannelGains leastSquaresFactor(const Compared& c, const PathCheckInput& in)
{
    ChannelGains factor;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double stream = gainOf(in.streamVolume, ch);
        double cross = 0.0;
        double energy = 0.0;
        for (std::size_t i = 0; i < c.recorded[ch].size(); ++i) {
            const double x = c.written[ch][i] * stream;
            cross += c.recorded[ch][i] * x;
            energy += x * x;
        }
        setGain(factor, ch, energy > 0.0 ? cross / energy : 0.0);
    }
    return factor;
}

// What the recording holds beyond the written samples times the stream
// volume times `factor`: each sample's difference less the tolerance the
// sink's rounding allows it (with `gains` gains), so that rounding counts
// for nothing; its energy, how much of that follows the written signal,
// and the largest difference.
struct Beyond {
    detail::Following following;
    double largest = 0.0;
};

Beyond beyondModel(const Compared& c, const PathCheckInput& in, const WrittenSignal& w, const ChannelGains& factor,
                   int gains)
{
    Beyond b;
    std::vector<double> rest;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double g = gainOf(in.streamVolume, ch) * gainOf(factor, ch);
        rest.resize(c.recorded[ch].size());
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const double x = c.written[ch][i];
            const double d = c.recorded[ch][i] - x * g;
            b.largest = std::max(b.largest, std::abs(d));
            rest[i] = std::copysign(std::max(std::abs(d) - toleranceFor(in, x, g, gains), 0.0), d);
        }
        const detail::Following f = detail::followingWritten(rest, w.values(ch), c.writtenAt, g);
        b.following.residualEnergy += f.residualEnergy;
        b.following.explainedEnergy += f.explainedEnergy;
    }
    return b;
}

void compare(PathCheck& out, const PathCheckInput& in, const WrittenSignal& w, const Compared& c)
{
    out.framesCompared = c.writtenAt.size();
    out.framesExact = c.exactFrames;
    out.samplesCompared = out.framesCompared * CHANNELS;
    out.measuredFactor = leastSquaresFactor(c, in);
    if (c.exactFrames == out.framesCompared) {
        out.verdict = Verdict::Exact;
        return;
    }
    const std::size_t beyondBar = samplesBeyond(c, in, ChannelGains{}, BAR_GAINS);
    if (in.streamVolume != ChannelGains{} && beyondBar == 0) {
        out.verdict = Verdict::UnchangedApartFromBar;
        return;
    }
    // The measured factor does not count where the bar alone leaves far
    // fewer samples beyond: a few frames that differ much pull it off 1 by
    // more than the sink's precision, and every sample would then read
    // beyond it.
    const std::size_t beyondScaled = samplesBeyond(c, in, out.measuredFactor, SCALED_GAINS);
    out.factorShows = factorShows(c, in, out.measuredFactor) && !(beyondBar < beyondScaled / 2);
    const std::size_t beyond = out.factorShows ? beyondScaled : beyondBar;
    if (out.factorShows && beyond == 0) {
        out.verdict = Verdict::Scaled;
        if (in.deviceVolume)
            out.deviceVolumeExplains = deviceExplains(c, in, out.measuredFactor, *in.deviceVolume);
        return;
    }
    const Beyond b = out.factorShows ? beyondModel(c, in, w, out.measuredFactor, SCALED_GAINS)
                                     : beyondModel(c, in, w, ChannelGains{}, BAR_GAINS);
    out.samplesBeyondPrecision = beyond;
    out.residualLevelDbfs = levelDbfs(b.following.residualEnergy, out.samplesCompared);
    out.largestDifferenceDbfs = DB_PER_AMPLITUDE_DECADE * std::log10(b.largest);
    out.residualFollowingShare = b.following.residualEnergy > 0.0
                                     ? std::min(1.0, b.following.explainedEnergy / b.following.residualEnergy)
                                     : 0.0;
    const bool spread =
        static_cast<double>(beyond) >= MIXED_MIN_SAMPLE_SHARE * static_cast<double>(out.samplesCompared);
    out.verdict =
        out.residualFollowingShare < MIXED_MAX_FOLLOWING_SHARE && spread ? Verdict::Mixed : Verdict::Processed;
}

// Whether the written frames over a silent gap are silent themselves at
// the stream volume, to the sink's precision: then the gap is the signal's
// own, not a dropout.
bool writtenSilentOver(const WrittenSignal& w, const PathCheckInput& in, std::size_t from, std::size_t count)
{
    if (from + count > w.size())
        return false;
    for (std::size_t ch = 0; ch < CHANNELS; ++ch) {
        const double g = gainOf(in.streamVolume, ch);
        for (std::size_t i = from; i < from + count; ++i) {
            const double x = w.values(ch)[i];
            if (std::abs(x * g) > toleranceFor(in, x, g, BAR_GAINS))
                return false;
        }
    }
    return true;
}

// Whether a placed piece holds the written frames at its offset, in each
// channel: a piece that fits worse there was moved by something the placing
// cannot follow, and is not compared. (PipeWire under load was seen to play
// one channel a cycle out of step with the other.)
bool holdsWritten(const Recording& r, const WrittenSignal& w, const Stretch& s)
{
    const detail::DirectFit fit = detail::fitAt(r.view(s), w.reference(), s.writtenBegin());
    return std::all_of(fit.channelShare.begin(), fit.channelShare.end(),
                       [](double share) { return share >= ALIGNED_MIN_FIT; });
}

// The offset for piece `s` among written starts [lo, hi]: the one that
// continues its neighbour's (`continuing`) unless another fits clearly
// better. A short piece of a periodic signal that was processed fits many
// places nearly alike, and a skip that leaves no silence fits its
// continuation badly.
std::optional<std::ptrdiff_t> placePiece(const Recording& r, const WrittenSignal& w, const Stretch& s,
                                         std::ptrdiff_t lo, std::ptrdiff_t hi, std::ptrdiff_t continuing)
{
    const std::ptrdiff_t continuedStart = static_cast<std::ptrdiff_t>(s.begin) + continuing;
    const bool canContinue = continuedStart >= 0 && static_cast<std::size_t>(continuedStart) + s.length() <= w.size();
    const auto shareAt = [&](std::ptrdiff_t offset) {
        return detail::fitAt(r.view(s), w.reference(), static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.begin) + offset))
            .share;
    };
    const double continued = canContinue ? shareAt(continuing) : 0.0;
    // No place can fit clearly better than this: the search is not needed.
    if (canContinue && continued >= 1.0 - CONTINUITY_SLACK)
        return continuing;
    const auto best = bestOffset(r, w, s, lo, hi, continuedStart);
    if (!best || *best == continuing || !canContinue)
        return best;
    return continued >= shareAt(*best) - CONTINUITY_SLACK ? continuing : *best;
}

// Whether `offset` puts the whole of `s` inside the written frames.
bool fitsInside(const WrittenSignal& w, const Stretch& s, std::ptrdiff_t offset)
{
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(s.begin) + offset;
    return start >= 0 && static_cast<std::size_t>(start) + s.length() <= w.size();
}

// Where in `s` the frames stop holding the written ones at offset `first`
// (with per-channel gains `firstGain`) and go on holding them at `second`:
// the split that leaves the least squared difference. 0 or the length of
// `s`: no split.
std::size_t jumpWithin(const Recording& r, const WrittenSignal& w, const Stretch& s, std::ptrdiff_t first,
                       const PerChannel<double>& firstGain, std::ptrdiff_t second, const PerChannel<double>& secondGain)
{
    const PlanarView v = r.view(s);
    const auto errors = [&](std::ptrdiff_t offset, const PerChannel<double>& gain) {
        const auto start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s.begin) + offset);
        std::vector<double> e(s.length(), 0.0);
        for (std::size_t ch = 0; ch < CHANNELS; ++ch)
            for (std::size_t i = 0; i < e.size(); ++i) {
                const double d = v[ch][i] - gain[ch] * w.values(ch)[start + i];
                e[i] += d * d;
            }
        return e;
    };
    const std::vector<double> a = errors(first, firstGain);
    const std::vector<double> b = errors(second, secondGain);
    double running = 0.0;
    for (const double e : b)
        running += e;
    double least = running;
    std::size_t split = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        running += a[i] - b[i];
        if (running < least) {
            least = running;
            split = i + 1;
        }
    }
    return split;
}

// Places every piece but the anchor, outward from it: each within the
// frames a dropout before it may have delayed or skipped. Where a piece
// lands away from the offset of its neighbour right beside it, the jump
// lies somewhere in the two (a skip without silence falls anywhere): their
// border moves to it, each side at its own offset. Returns whether each
// piece was placed.
std::vector<bool> placeAroundAnchor(std::vector<Stretch>& pieces, std::size_t anchor, const Recording& r,
                                    const WrittenSignal& w)
{
    std::vector<bool> placed(pieces.size(), false);
    placed[anchor] = true;
    const auto catchUp = static_cast<std::ptrdiff_t>(CATCH_UP_FRAMES);
    // Moves the border of the adjacent pieces `early` and `early + 1` to
    // where the frames go from offset `head` to offset `tail`, each side's
    // gains those its own piece fits with there.
    const auto moveBorderToJump = [&](std::size_t early, std::ptrdiff_t head, std::ptrdiff_t tail) {
        const Stretch both{pieces[early].begin, pieces[early + 1].end, 0};
        if (pieces[early].end != pieces[early + 1].begin || !fitsInside(w, both, head) || !fitsInside(w, both, tail))
            return;
        const auto gainsAt = [&](const Stretch& piece, std::ptrdiff_t offset) {
            return detail::fitAt(r.view(piece), w.reference(),
                                 static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.begin) + offset))
                .gain;
        };
        const std::size_t k = jumpWithin(r, w, both, head, gainsAt(pieces[early], head), tail,
                                         gainsAt(pieces[early + 1], tail));
        if (k == 0 || k == both.length())
            return;
        pieces[early] = {both.begin, both.begin + k, head};
        pieces[early + 1] = {both.begin + k, both.end, tail};
        placed[early] = holdsWritten(r, w, pieces[early]);
    };
    std::size_t reference = anchor;
    for (std::size_t j = anchor + 1; j < pieces.size(); ++j) {
        const Stretch before = pieces[reference];
        // From delayed (the written frames go on from where the stretch
        // before ended) through lost (they went on during the gap) to
        // skipped (up to the catch-up further), lost preferred among ties.
        const std::ptrdiff_t lost = static_cast<std::ptrdiff_t>(pieces[j].begin) + before.offset;
        const std::ptrdiff_t lo = static_cast<std::ptrdiff_t>(before.end) + before.offset;
        const auto o = placePiece(r, w, pieces[j], lo, lost + catchUp, before.offset);
        if (!o)
            continue;
        pieces[j].offset = *o;
        // The piece before, placed or left at the same offset as its
        // neighbour and not holding it, may hold the jump.
        if (*o != before.offset && pieces[j - 1].offset == before.offset)
            moveBorderToJump(j - 1, before.offset, *o);
        placed[j] = holdsWritten(r, w, pieces[j]);
        reference = placed[j] ? j : reference;
    }
    reference = anchor;
    for (std::size_t j = anchor; j-- > 0;) {
        const Stretch after = pieces[reference];
        const auto gap = static_cast<std::ptrdiff_t>(after.begin - pieces[j].end);
        const std::ptrdiff_t lost = static_cast<std::ptrdiff_t>(pieces[j].begin) + after.offset;
        const auto o = placePiece(r, w, pieces[j], lost - catchUp, lost + gap, after.offset);
        if (!o)
            continue;
        pieces[j].offset = *o;
        if (*o != after.offset && pieces[j + 1].offset == after.offset) {
            moveBorderToJump(j, *o, after.offset);
            placed[j + 1] = holdsWritten(r, w, pieces[j + 1]);
        }
        placed[j] = holdsWritten(r, w, pieces[j]);
        reference = placed[j] ? j : reference;
    }
    return placed;
}

// A graph under load may skip or repeat a cycle without playing silence,
// so the stretches are placed piece by piece: pieces of PIECE_FRAMES from
// each stretch's start, where such a skip falls at a cycle's edge. Returns
// the pieces, and which of the anchor stretch's pieces fits its offset
// best, to anchor the rest.
std::vector<Stretch> piecesOf(const std::vector<Stretch>& stretches, std::size_t anchor, const Stretch& chunk,
                              const Recording& r, const WrittenSignal& w, std::size_t& anchorPiece)
{
    std::vector<Stretch> pieces;
    double bestShare = -1.0;
    for (std::size_t j = 0; j < stretches.size(); ++j) {
        const Stretch& s = stretches[j];
        for (std::size_t begin = s.begin; begin < s.end; begin += PIECE_FRAMES) {
            pieces.push_back({begin, std::min(begin + PIECE_FRAMES, s.end), s.offset});
            if (j != anchor || begin < chunk.begin || begin >= chunk.end)
                continue;
            const double share = detail::fitAt(r.view(pieces.back()), w.reference(), pieces.back().writtenBegin()).share;
            if (share > bestShare) {
                bestShare = share;
                anchorPiece = pieces.size() - 1;
            }
        }
    }
    return pieces;
}

// A part of the longest stretch lined up alone at every whole and half
// frame: a stretch that holds a skip without silence fits neither well as
// a whole, but at least one of its parts holds none.
struct AnchorFit {
    Stretch chunk;
    std::vector<double> shares; // whole-frame fit for written starts 0, 1, ...
    double whole = 0.0;
    double half = 0.0;
};

AnchorFit bestAnchorChunk(const Recording& r, const WrittenSignal& w, const detail::Reference& half,
                          const Stretch& longest)
{
    std::vector<Stretch> chunks{longest};
    if (longest.length() > 2 * ANCHOR_FRAMES) {
        chunks.clear();
        const std::size_t step = (longest.length() - ANCHOR_FRAMES) / (ANCHOR_CHUNKS - 1);
        for (std::size_t i = 0; i < ANCHOR_CHUNKS; ++i)
            chunks.push_back({longest.begin + i * step, longest.begin + i * step + ANCHOR_FRAMES, 0});
    }
    AnchorFit best;
    best.whole = -1.0;
    for (const Stretch& c : chunks) {
        std::vector<double> shares = detail::fitShares(r.view(c), w.reference(), 0, w.size() - c.length());
        const double whole = *std::max_element(shares.begin(), shares.end());
        if (whole <= best.whole)
            continue;
        const std::vector<double> halves = detail::fitShares(r.view(c), half, 0, half.size() - c.length());
        best = {c, std::move(shares), whole, *std::max_element(halves.begin(), halves.end())};
    }
    return best;
}

// Each silent gap between stretches is a dropout, unless the written
// frames are as silent there: such a gap is compared with the stretch after
// it. Returns the stretches to compare: all that were placed.
std::vector<Stretch> judgeGaps(PathCheck& out, const PathCheckInput& in, const WrittenSignal& w,
                               std::vector<Stretch> stretches, const std::vector<bool>& placed)
{
    for (std::size_t j = 1; j < stretches.size(); ++j) {
        const Stretch& before = stretches[j - 1];
        Stretch& s = stretches[j];
        const std::size_t gap = s.begin - before.end;
        if (gap == 0)
            continue; // pieces of one stretch
        const bool ownSilence = placed[j - 1] && placed[j] && before.offset == s.offset &&
                                writtenSilentOver(w, in, before.writtenBegin() + before.length(), gap);
        if (ownSilence)
            s.begin = before.end;
        else
            out.dropouts.push_back({before.end, gap});
    }
    std::vector<Stretch> compared;
    for (std::size_t j = 0; j < stretches.size(); ++j) {
        if (placed[j])
            compared.push_back(stretches[j]);
        else
            out.framesNotLocated += stretches[j].length();
    }
    out.firstHeardWrittenFrame = compared.front().writtenBegin();
    return compared;
}

} // namespace

PathCheck checkPath(const PathCheckInput& in)
{
    if (in.written.empty())
        throw std::invalid_argument("checkPath: no written frames");
    PathCheck out;
    out.streamVolume = in.streamVolume;
    out.deviceVolume = in.deviceVolume;
    out.sinkPrecision = in.sinkPrecision;
    out.recordingRateHz = in.recordingRateHz;

    const Recording r(in.recording);
    out.recordedFrames = r.frames();
    out.recordedLevelDbfs = levelDbfs(r.energy(), r.frames() * CHANNELS);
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

    // The longest stretch between dropouts, lined up at every offset where
    // it fits, whole frames and half frames, anchors the rest. Where the
    // signal repeats, of the places that fit alike the one that leaves the
    // whole recording most room in the written frames is taken.
    const WrittenSignal w = writtenSignal(in.written);
    std::vector<Stretch> stretches = stretchesOfSound(r, first, last);
    const auto anchor = static_cast<std::size_t>(
        std::max_element(stretches.begin(), stretches.end(),
                         [](const Stretch& a, const Stretch& b) { return a.length() < b.length(); }) -
        stretches.begin());
    Stretch& a = stretches[anchor];
    // The half-frame positions are one fewer than the frames.
    if (a.length() >= w.size())
        throw std::invalid_argument("checkPath: the written frames given do not cover the recording");
    const detail::Reference half = detail::halfFrameLater(w.reference());
    const AnchorFit fit = bestAnchorChunk(r, w, half, a);
    out.wholeFrameFit = fit.whole;
    out.halfFrameFit = fit.half;
    if (out.wholeFrameFit < ALIGNED_MIN_FIT || out.halfFrameFit >= out.wholeFrameFit) {
        judgeWithoutAlignment(out, in);
        return out;
    }
    out.aligned = true;
    const std::size_t span = last + 1 - first;
    const std::size_t room = w.size() > span ? (w.size() - span) / 2 : 0;
    const Stretch& chunk = fit.chunk;
    a.offset = bestStart(fit.shares, static_cast<std::ptrdiff_t>(chunk.begin - first + room)) -
               static_cast<std::ptrdiff_t>(chunk.begin);
    out.equallyFittingOffsets =
        equallyFittingOffsets(w, a, detail::fitAt(r.view(a), w.reference(), a.writtenBegin()));

    std::size_t anchorPiece = 0;
    std::vector<Stretch> pieces = piecesOf(stretches, anchor, Stretch{chunk.begin, chunk.end, a.offset}, r, w, anchorPiece);
    const std::vector<bool> placed = placeAroundAnchor(pieces, anchorPiece, r, w);
    const std::vector<Stretch> compared = judgeGaps(out, in, w, pieces, placed);
    compare(out, in, w, gather(r, w, compared));
    return out;
}

} // namespace sonivex::pathcheck
