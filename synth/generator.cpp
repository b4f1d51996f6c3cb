// Generator settings, selection operations, noise generator and phase step.
#include "synth/noise_step.h"
#include "synth/phase_step.h"
#include "synth/synth.h"

namespace sonivex::synth {

namespace {

void load(Generator& g, std::int32_t freqL, std::int32_t freqR, double phaseL, double phaseR)
{
    g.FreqL = freqL;
    g.FreqR = freqR;
    g.PhaseL = phaseL;
    g.PhaseR = phaseR;
}

} // namespace

SignalChecks checksFor(Signal s)
{
    SignalChecks c;
    c.set(s, true);
    return c;
}

// Selecting a tone restarts both phases, even if it was already selected. Noise leaves frequencies
// and phases as they are, and RandomState is kept in either case, so the noise sequence carries
// on.
void select(Generator& g, Signal s)
{
    const SignalInfo& info = infoOf(s);
    if (info.rule != Rule::Noise)
        load(g, info.toneLeftHz, info.toneRightHz, 0.0, info.rightStartPhase);
}

void x_1khz_0(Generator& g) { select(g, Signal::Sine1050); }
void x_1khz_180(Generator& g) { select(g, Signal::Sine1050Antiphase); }
void x_441_sq(Generator& g) { select(g, Signal::Square441); }
void x_imd(Generator& g) { select(g, Signal::Imd60_7000); }
void x_imd_2nd(Generator& g) { select(g, Signal::Imd5000_6000); }
void x_imd_3(Generator& g) { select(g, Signal::Imd8000_9000); }

std::uint32_t NextRandom(Generator& g)
{
    // The state steps before it is read, so the starting state itself is never drawn.
    g.RandomState = nextRandomState(g.RandomState);
    return randomResult(g.RandomState);
}

std::uint32_t RandomBelow(Generator& g, std::uint32_t n)
{
    // Avoids a division by zero, and returns without advancing the state.
    if (n == 0)
        return 0;
    return NextRandom(g) % n;
}

long double phaseIncrement(std::int32_t freqHz)
{
    // Radians per frame, kept in extended precision until the phase step rounds: 441 Hz gives
    // about 0.0628, or some 100 frames a turn.
    long double x = static_cast<long double>(freqHz) * PHASE_TURN;
    x = x * SAMPLE_PERIOD;
    return x;
}

double stepPhase(double phase, long double increment)
{
    return static_cast<double>(advancePhase(phase, increment));
}

} // namespace sonivex::synth
