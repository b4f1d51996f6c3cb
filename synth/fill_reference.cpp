// The fill computed literally, frame by frame, with the extended sine for
// every sample. Slow; the fast fill is proven against it.
#include "synth/fill_internal.h"
#include "synth/sample_rules.h"
#include "synth/synth.h"

#include <cmath>

namespace sonivex::synth {

namespace {

constexpr auto BUFFER_END = static_cast<std::int32_t>(BUFFER_BYTES);
constexpr auto FRAME_BYTES = static_cast<std::int32_t>(BYTES_PER_FRAME);

// Drives one buffer. The callback must set SampleL and SampleR, which are then stored at
// ByteIndex; the index lives in the generator and ends at BUFFER_END, as the fast fill also leaves
// it.
template <typename Frame>
void frameLoop(Generator& g, std::uint8_t* buffer, Frame&& frame)
{
    g.ByteIndex = 0;
    while (g.ByteIndex < BUFFER_END) {
        frame();
        storeFrame(buffer, g.ByteIndex, g.SampleL, g.SampleR);
        g.ByteIndex += FRAME_BYTES;
    }
}

} // namespace

void writeRuleLiterally(Generator& g, Rule rule, std::uint8_t* buffer)
{
    const long double incL = phaseIncrement(g.FreqL);
    const long double incR = phaseIncrement(g.FreqR);
    // Runs after the samples are taken, so the first frame sounds the starting phase: a tone
    // selected at phase 0 begins with sample 0.
    const auto stepBoth = [&] {
        g.PhaseL = stepPhase(g.PhaseL, incL);
        g.PhaseR = stepPhase(g.PhaseR, incR);
    };
    switch (rule) {
    case Rule::Noise:
        frameLoop(g, buffer, [&] {
            // One draw per frame feeds both channels; a second would change the sequence and split
            // left from right.
            g.SampleL = noiseSample(RandomBelow(g, NOISE_VALUES), g.Gain);
            g.SampleR = g.SampleL;
        });
        break;
    case Rule::TwoSine:
        frameLoop(g, buffer, [&] {
            g.SampleL = toneSample(g.PhaseL, g.Gain);
            g.SampleR = toneSample(g.PhaseR, g.Gain);
            stepBoth();
        });
        break;
    case Rule::Square:
        frameLoop(g, buffer, [&] {
            g.SampleL = squareSample(std::sin(static_cast<long double>(g.PhaseL)), g.Gain);
            g.SampleR = g.SampleL;
            // Only the left phase moves here; PhaseR keeps its value.
            g.PhaseL = stepPhase(g.PhaseL, incL);
        });
        break;
    case Rule::Mix4to1:
    case Rule::Mix1to1:
        frameLoop(g, buffer, [&] {
            const std::int16_t l = toneSample(g.PhaseL, g.Gain);
            const std::int16_t r = toneSample(g.PhaseR, g.Gain);
            // Mixes samples already truncated to 16 bits, so small remainders are lost: for l = r
            // = 9, 4:1 gives 4 * 1 + 1 = 5 and 1:1 gives 4 + 4 = 8.
            g.MixSample = rule == Rule::Mix4to1 ? mix4to1(l, r) : mix1to1(l, r);
            g.SampleL = g.MixSample;
            g.SampleR = g.MixSample;
            stepBoth();
        });
        break;
    }
}

void FillBufferReference(Generator& g, const SignalChecks& checked, std::uint8_t* buffer)
{
    g.Gain = 1.0;
    // Each checked rule starts again at the front of the buffer, so with several checked the last
    // one's frames remain, though the earlier ones have advanced the generator too.
    forEachCheckedRule(checked, [&](Rule rule) { writeRuleLiterally(g, rule, buffer); });
}

} // namespace sonivex::synth
