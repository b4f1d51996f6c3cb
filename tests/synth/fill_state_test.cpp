// What a fill does to the generator state, for both fills.
#include "synth_test_support.h"

#include <gtest/gtest.h>

namespace sonivex::synth::test {
namespace {

// Runs the fast and the literal fill through the same scenarios and inspects the generator
// afterwards, not just the buffer. A generator carries phases, random state and working values
// from one fill to the next; selecting a tone reloads its frequencies and phases. The tests
// separate what a rule may change from what it must leave alone, mostly by planting recognizable
// values before the fill.
class FillState : public ::testing::TestWithParam<NamedFill> {
};

INSTANTIATE_TEST_SUITE_P(Fills, FillState, ::testing::ValuesIn(bothFills()), fillName);

TEST_P(FillState, NoButtonCheckedLeavesBufferPhasesAndNoiseStateAlone)
{
    Generator g;
    // Selecting a tone first gives non-zero frequencies, so a fill that stepped the phases without
    // a checked button would be noticed.
    x_imd_3(g);
    g.PhaseL = 1.25;
    g.PhaseR = 2.5;
    g.RandomState = 0x1234'5678'9ABC'DEF0u;
    Buffer b;
    // A non-zero pattern also exposes a fill that merely clears the buffer.
    b.fill(0xA5);
    GetParam().fill(g, SignalChecks{}, b.data());
    Buffer untouched;
    untouched.fill(0xA5);
    EXPECT_EQ(b, untouched);
    EXPECT_EQ(g.PhaseL, 1.25);
    EXPECT_EQ(g.PhaseR, 2.5);
    EXPECT_EQ(g.RandomState, 0x1234'5678'9ABC'DEF0u);
    EXPECT_EQ(g.Gain, 1.0);
}

TEST_P(FillState, SelectingAToneAgainRestartsItsPhases)
{
    Generator g;
    Buffer b{};
    x_1khz_0(g);
    GetParam().fill(g, checksFor(Signal::Sine1050), b.data());
    GetParam().fill(g, checksFor(Signal::Noise), b.data());
    // Shows that the phases really have moved and that noise did not reset them; otherwise the
    // zeros after the second selection would prove nothing.
    EXPECT_NE(g.PhaseL, 0.0);
    x_1khz_0(g);
    GetParam().fill(g, checksFor(Signal::Sine1050), b.data());
    EXPECT_EQ(frameAt(b, 0).left, 0);
    EXPECT_EQ(frameAt(b, 0).right, 0);
    EXPECT_EQ(frameAt(b, 1).left, 4883);
}

TEST_P(FillState, ToneContinuesAcrossFillsAndAcrossNoise)
{
    // One long run of 1050 Hz in steps, against fills interrupted by noise:
    // the noise fill must not move the tone's phases.
    const long double inc = phaseIncrement(1050);
    // Three fills follow, but only the two tone fills step the phase, once per frame. Both sides
    // round at the same steps, so exact equality is expected.
    double phase = 0.0;
    for (std::size_t f = 0; f < 2 * FRAMES_PER_BUFFER; ++f)
        phase = stepPhase(phase, inc);

    Generator g;
    Buffer b{};
    x_1khz_0(g);
    GetParam().fill(g, checksFor(Signal::Sine1050), b.data());
    GetParam().fill(g, checksFor(Signal::Noise), b.data());
    GetParam().fill(g, checksFor(Signal::Sine1050), b.data());
    EXPECT_EQ(g.PhaseL, phase);
    EXPECT_EQ(g.PhaseR, phase);
}

TEST_P(FillState, WorkingValuesHoldTheLastFrame)
{
    struct Case {
        Signal signal;
        bool writesMix;
    };
    const Case cases[] = {
        {Signal::Noise, false},      {Signal::Sine1050Antiphase, false}, {Signal::Square441, false},
        {Signal::Imd60_7000, true},  {Signal::Imd8000_9000, true},
    };
    for (const Case& c : cases) {
        Generator g;
        select(g, c.signal);
        // A marker for the signals that do not mix: it must survive their fills, while a mix
        // replaces it with the value sent to both channels.
        g.MixSample = 4321;
        Buffer b{};
        GetParam().fill(g, checksFor(c.signal), b.data());
        const Frame last = frameAt(b, FRAMES_PER_BUFFER - 1);
        EXPECT_EQ(g.SampleL, last.left);
        EXPECT_EQ(g.SampleR, last.right);
        EXPECT_EQ(g.MixSample, c.writesMix ? last.left : 4321);
        // The index ends one past the last byte, not at the start of the last frame.
        EXPECT_EQ(g.ByteIndex, static_cast<std::int32_t>(BUFFER_BYTES));
        EXPECT_EQ(g.Gain, 1.0);
    }
}

TEST_P(FillState, TonesDoNotDrawNoiseAndSquareMovesOnlyTheLeftPhase)
{
    Generator g;
    x_441_sq(g);
    // Set after the selection, which would have reset it to zero.
    g.PhaseR = 1.5;
    Buffer b{};
    GetParam().fill(g, checksFor(Signal::Square441), b.data());
    EXPECT_EQ(g.PhaseR, 1.5);
    EXPECT_NE(g.PhaseL, 0.0);
    EXPECT_EQ(g.RandomState, 1u);
}

TEST_P(FillState, EveryCheckedButtonWritesInTurnAndTheLastWriteStays)
{
    // The buttons are exclusive in the window; with all of them checked the
    // checks still run in order, so noise draws and the 1:1 mix is left.
    Generator all;
    x_imd_3(all);
    // Copied before any fill, so both generators start from the same frequencies and phases.
    Generator mixOnly = all;
    Buffer b{};
    Buffer expected{};
    // The 1050 Hz tone and its antiphase share one rule, so leaving one out still runs it. The two
    // 1:1 mixes share a rule as well, which is why the replay below lists only one of them.
    SignalChecks allButTheAntiphaseTone;
    for (const SignalInfo& info : SIGNALS)
        allButTheAntiphaseTone.set(info.signal, info.signal != Signal::Sine1050Antiphase);
    GetParam().fill(all, allButTheAntiphaseTone, b.data());

    // Equal random states mean that the noise rule ran over one buffer and that no tone drew from
    // the generator.
    Generator noiseOnly;
    GetParam().fill(noiseOnly, checksFor(Signal::Noise), expected.data());
    EXPECT_EQ(all.RandomState, noiseOnly.RandomState);

    // Each tone rule stepped the phases of the same generator in turn.
    for (Signal s : {Signal::Sine1050, Signal::Square441, Signal::Imd60_7000, Signal::Imd8000_9000})
        GetParam().fill(mixOnly, checksFor(s), expected.data());
    // Each replayed fill overwrites the one before, so expected holds just the 1:1 mix, made from
    // phases the three earlier tone rules had already moved.
    EXPECT_EQ(b, expected);
    EXPECT_EQ(all.PhaseL, mixOnly.PhaseL);
    EXPECT_EQ(all.PhaseR, mixOnly.PhaseR);
}

} // namespace
} // namespace sonivex::synth::test
