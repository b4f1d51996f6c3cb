#include "analyse/locate.h"

#include "dsp/correlation.h"
#include "synth/written_stream.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sonivex::analyse {

namespace {

// Offsets correlated per FFT: a block much longer than the probe wastes
// little of each transform on the overlap.
constexpr std::size_t BLOCK_FRAMES = 1 << 17;

// One channel of the written frames in a block, correlated with the
// probe's channel at every offset, and the energy of the written frames
// under the probe at each.
class ChannelCorrelation {
public:
    ChannelCorrelation(std::span<const double> probe, std::size_t longest)
        : correlation_(longest), probeFrames_(probe.size())
    {
        correlation_.probe(probe);
    }

    std::size_t longest() const { return correlation_.longest(); }

    template <typename Sample>
    void run(std::span<const synth::Frame> block, Sample sample)
    {
        written_.resize(block.size());
        std::transform(block.begin(), block.end(), written_.begin(), sample);
        // Integer samples: the sums stay exact in double.
        energy_.emplace(written_);
        cross_ = correlation_.with(written_);
    }

    // The probe's power at `offset` that this channel explains with the
    // best gain: correlation squared over the written energy.
    double explained(std::size_t offset) const
    {
        const double energy = energy_->of(offset, probeFrames_);
        if (energy <= 0.0)
            return 0.0;
        return cross_[offset] * cross_[offset] / energy;
    }
    // Whether that gain is positive, or none.
    bool inPhase(std::size_t offset) const { return cross_[offset] >= 0.0; }

private:
    dsp::Correlation correlation_;
    std::size_t probeFrames_;
    std::vector<double> written_;
    std::optional<dsp::RunningEnergy> energy_;
    std::span<const double> cross_;
};

struct Best {
    std::size_t offset = 0;
    double share = 0.0;

    void consider(std::size_t k, double s)
    {
        if (s > share) {
            share = s;
            offset = k;
        }
    }
};

double energyOf(std::span<const double> v)
{
    double e = 0.0;
    for (const double x : v)
        e += x * x;
    return e;
}

} // namespace

std::size_t probeSpan(std::uint32_t rateHz)
{
    const std::uint64_t steps = PROBE_FRAMES - 1;
    return static_cast<std::size_t>((steps * rateHz + synth::SAMPLE_RATE_HZ - 1) / synth::SAMPLE_RATE_HZ) + 1;
}

std::optional<Probe> probeOf(std::span<const float> recording, std::size_t channels, std::uint32_t rateHz,
                             std::size_t firstSound)
{
    const std::size_t frames = recording.size() / channels;
    if (firstSound >= frames || frames - firstSound < probeSpan(rateHz))
        return std::nullopt;
    const double step = static_cast<double>(rateHz) / synth::SAMPLE_RATE_HZ;
    Probe p;
    const bool stereo = channels == synth::CHANNELS;
    p.left.resize(PROBE_FRAMES);
    p.right.resize(stereo ? PROBE_FRAMES : 0);
    for (std::size_t n = 0; n < PROBE_FRAMES; ++n) {
        const double t = static_cast<double>(n) * step;
        const auto i = firstSound + static_cast<std::size_t>(t);
        const double frac = t - std::floor(t);
        const auto at = [&](std::size_t frame, std::size_t channel) {
            return static_cast<double>(recording[frame * channels + channel]);
        };
        const auto value = [&](std::size_t channel) {
            const double a = at(i, channel);
            return frac == 0.0 || i + 1 >= frames ? a : a + frac * (at(i + 1, channel) - a);
        };
        p.left[n] = value(0);
        if (stereo)
            p.right[n] = value(1);
    }
    return p;
}

Located locate(const Probe& probe, synth::Signal signal, std::size_t from, std::size_t reach)
{
    Located found;
    const double probeEnergy = energyOf(probe.left) + energyOf(probe.right);
    if (probeEnergy == 0.0 || reach == 0)
        return found;
    const std::size_t probeFrames = probe.left.size();
    const std::size_t longest = std::min(BLOCK_FRAMES, reach + probeFrames - 1);
    const bool stereo = !probe.right.empty();
    ChannelCorrelation left(probe.left, longest);
    std::optional<ChannelCorrelation> right;
    if (stereo)
        right.emplace(probe.right, longest);
    // The offsets whose correlation a block of the longest length gives.
    const std::size_t offsetsPerBlock = left.longest() - probeFrames + 1;

    synth::WrittenStream stream(signal);
    stream.skip(from);
    std::vector<synth::Frame> block;
    for (std::size_t searched = 0; searched < reach; searched += offsetsPerBlock) {
        const std::size_t offsets = std::min(offsetsPerBlock, reach - searched);
        const std::size_t wanted = offsets + probeFrames - 1;
        const std::vector<synth::Frame> more = stream.next(wanted - block.size());
        block.insert(block.end(), more.begin(), more.end());
        left.run(block, [](const synth::Frame& f) { return static_cast<double>(f.left); });
        if (right)
            right->run(block, [](const synth::Frame& f) { return static_cast<double>(f.right); });

        // The best offset, and the best where the recording holds the
        // written frames as they are rather than inverted: that one is
        // taken where it fits at all, as an antisymmetric tone (the sine,
        // the square) is its own inverse half a period on.
        Best any;
        Best inPhase;
        for (std::size_t k = 0; k < offsets; ++k) {
            const double share = (left.explained(k) + (right ? right->explained(k) : 0.0)) / probeEnergy;
            any.consider(k, share);
            if (left.inPhase(k) && (!right || right->inPhase(k)))
                inPhase.consider(k, share);
        }
        found.share = std::max(found.share, any.share);
        for (const Best& b : {inPhase, any}) {
            if (b.share >= LOCATED_MIN_SHARE) {
                found.writtenFrame = from + searched + b.offset;
                found.share = b.share;
                return found;
            }
        }
        // The next block starts at the next offset: the frames under the
        // last offsets' probe stay.
        block.erase(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(offsets));
    }
    return found;
}

} // namespace sonivex::analyse
