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
    switch (s) {
    case Signal::Noise: c.noise = true; break;
    case Signal::Sine1050: c.sine1050 = true; break;
    case Signal::Sine1050Antiphase: c.sine1050Antiphase = true; break;
    case Signal::Square441: c.square441 = true; break;
    case Signal::Imd60_7000: c.imd60_7000 = true; break;
    case Signal::Imd5000_6000: c.imd5000_6000 = true; break;
    case Signal::Imd8000_9000: c.imd8000_9000 = true; break;
    }
    return c;
}

void x_1khz_0(Generator& g) { load(g, 1050, 1050, 0.0, 0.0); }
void x_1khz_180(Generator& g) { load(g, 1050, 1050, 0.0, HALF_TURN); }
void x_441_sq(Generator& g) { load(g, 441, 441, 0.0, 0.0); }
void x_imd(Generator& g) { load(g, 60, 7000, 0.0, 0.0); }
void x_imd_2nd(Generator& g) { load(g, 5000, 6000, 0.0, 0.0); }
void x_imd_3(Generator& g) { load(g, 8000, 9000, 0.0, 0.0); }

void select(Generator& g, Signal s)
{
    switch (s) {
    case Signal::Noise: break;
    case Signal::Sine1050: x_1khz_0(g); break;
    case Signal::Sine1050Antiphase: x_1khz_180(g); break;
    case Signal::Square441: x_441_sq(g); break;
    case Signal::Imd60_7000: x_imd(g); break;
    case Signal::Imd5000_6000: x_imd_2nd(g); break;
    case Signal::Imd8000_9000: x_imd_3(g); break;
    }
}

std::uint32_t NextRandom(Generator& g)
{
    g.RandomState = nextRandomState(g.RandomState);
    return randomResult(g.RandomState);
}

std::uint32_t RandomBelow(Generator& g, std::uint32_t n)
{
    if (n == 0)
        return 0;
    return NextRandom(g) % n;
}

long double phaseIncrement(std::int32_t freqHz)
{
    long double x = static_cast<long double>(freqHz) * PHASE_TURN;
    x = x * SAMPLE_PERIOD;
    return x;
}

double stepPhase(double phase, long double increment)
{
    return static_cast<double>(advancePhase(phase, increment));
}

} // namespace sonivex::synth
