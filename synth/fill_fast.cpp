// The fast fill: phases first (extended-precision step, one frame after the
// other), then all sines of a buffer in vector code, then the frames.
#include "synth/fast_sine.h"
#include "synth/fill_internal.h"
#include "synth/noise_step.h"
#include "synth/phase_step.h"
#include "synth/sample_rules.h"
#include "synth/synth.h"

#include <bit>
#include <cstring>

namespace sonivex::synth {

namespace {

static_assert(std::endian::native == std::endian::little,
              "frames are copied as host words; this path needs a little-endian host");

constexpr std::size_t FRAMES = FRAMES_PER_BUFFER;
constexpr auto BUFFER_END = static_cast<std::int32_t>(BUFFER_BYTES);

// Scratch for one fill, on the caller's stack: nothing is allocated.
struct Tones {
    double phaseL[FRAMES];
    double phaseR[FRAMES];
    std::int16_t left[FRAMES];
    std::int16_t right[FRAMES];
};

// A phase that starts in [0, PHASE_TURN] and grows by at most PHASE_TURN per
// step stays in that range after each wrap, which is what the vector sine
// is made for.
bool staysInFastRange(double phase, long double increment)
{
    return phase >= FAST_SINE_MIN_PHASE && phase <= FAST_SINE_MAX_PHASE && increment >= 0
        && increment <= FAST_SINE_MAX_PHASE;
}

bool fastPathFits(const Generator& g, Rule rule)
{
    switch (rule) {
    case Rule::Noise:
        return true;
    case Rule::Square:
        return staysInFastRange(g.PhaseL, phaseIncrement(g.FreqL));
    case Rule::TwoSine:
    case Rule::Mix4to1:
    case Rule::Mix1to1:
        return staysInFastRange(g.PhaseL, phaseIncrement(g.FreqL))
            && staysInFastRange(g.PhaseR, phaseIncrement(g.FreqR));
    }
    return false;
}

// The phase of every frame before its step. Only this chains from frame to
// frame; the samples are computed afterwards, all at once. (Running them in
// the same loop was measured slower: older vector work then delays the
// latency-bound x87 chain.)
void runBothPhases(Generator& g, Tones& t)
{
    const long double incL = phaseIncrement(g.FreqL);
    const long double incR = phaseIncrement(g.FreqR);
    long double l = g.PhaseL;
    long double r = g.PhaseR;
    for (std::size_t f = 0; f < FRAMES; ++f) {
        t.phaseL[f] = static_cast<double>(l);
        t.phaseR[f] = static_cast<double>(r);
        l = advancePhase(l, incL);
        r = advancePhase(r, incR);
    }
    g.PhaseL = static_cast<double>(l);
    g.PhaseR = static_cast<double>(r);
}

void runLeftPhase(Generator& g, Tones& t)
{
    const long double incL = phaseIncrement(g.FreqL);
    long double l = g.PhaseL;
    for (std::size_t f = 0; f < FRAMES; ++f) {
        t.phaseL[f] = static_cast<double>(l);
        l = advancePhase(l, incL);
    }
    g.PhaseL = static_cast<double>(l);
}

void writeFrames(std::uint8_t* buffer, const std::int16_t* left, const std::int16_t* right)
{
    for (std::size_t f = 0; f < FRAMES; ++f) {
        const std::uint32_t frame =
            static_cast<std::uint16_t>(left[f]) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(right[f])) << 16;
        std::memcpy(buffer + f * BYTES_PER_FRAME, &frame, sizeof frame);
    }
}

// The working values as the last frame of the frame loop leaves them.
void finishLoop(Generator& g, std::int16_t left, std::int16_t right)
{
    g.SampleL = left;
    g.SampleR = right;
    g.ByteIndex = BUFFER_END;
}

// With Gain at 1.0 a noise sample is the draw less the offset, in range.
void writeNoise(Generator& g, std::uint8_t* buffer)
{
    std::uint64_t state = g.RandomState;
    std::int16_t sample = 0;
    for (std::size_t f = 0; f < FRAMES; ++f) {
        state = nextRandomState(state);
        sample = static_cast<std::int16_t>(static_cast<std::int32_t>(randomResult(state) % NOISE_VALUES) - NOISE_OFFSET);
        const std::uint16_t bits = static_cast<std::uint16_t>(sample);
        const std::uint32_t frame = bits | static_cast<std::uint32_t>(bits) << 16;
        std::memcpy(buffer + f * BYTES_PER_FRAME, &frame, sizeof frame);
    }
    g.RandomState = state;
    finishLoop(g, sample, sample);
}

void writeTwoSine(Generator& g, std::uint8_t* buffer)
{
    Tones t;
    runBothPhases(g, t);
    toneSamples(t.phaseL, t.left, FRAMES);
    toneSamples(t.phaseR, t.right, FRAMES);
    writeFrames(buffer, t.left, t.right);
    finishLoop(g, t.left[FRAMES - 1], t.right[FRAMES - 1]);
}

void writeSquare(Generator& g, std::uint8_t* buffer)
{
    Tones t;
    runLeftPhase(g, t);
    squareSamples(t.phaseL, t.left, FRAMES);
    writeFrames(buffer, t.left, t.left);
    finishLoop(g, t.left[FRAMES - 1], t.left[FRAMES - 1]);
}

template <typename Mix>
void writeMix(Generator& g, std::uint8_t* buffer, Mix mix)
{
    Tones t;
    runBothPhases(g, t);
    toneSamples(t.phaseL, t.left, FRAMES);
    toneSamples(t.phaseR, t.right, FRAMES);
    for (std::size_t f = 0; f < FRAMES; ++f)
        t.left[f] = mix(t.left[f], t.right[f]);
    writeFrames(buffer, t.left, t.left);
    g.MixSample = t.left[FRAMES - 1];
    finishLoop(g, g.MixSample, g.MixSample);
}

void writeRuleFast(Generator& g, Rule rule, std::uint8_t* buffer)
{
    if (!fastPathFits(g, rule)) {
        writeRuleLiterally(g, rule, buffer);
        return;
    }
    switch (rule) {
    case Rule::Noise: writeNoise(g, buffer); break;
    case Rule::TwoSine: writeTwoSine(g, buffer); break;
    case Rule::Square: writeSquare(g, buffer); break;
    case Rule::Mix4to1: writeMix(g, buffer, [](std::int16_t l, std::int16_t r) { return mix4to1(l, r); }); break;
    case Rule::Mix1to1: writeMix(g, buffer, [](std::int16_t l, std::int16_t r) { return mix1to1(l, r); }); break;
    }
}

} // namespace

void FillBuffer(Generator& g, const SignalChecks& checked, std::uint8_t* buffer)
{
    g.Gain = 1.0;
    forEachCheckedRule(checked, [&](Rule rule) { writeRuleFast(g, rule, buffer); });
}

} // namespace sonivex::synth
