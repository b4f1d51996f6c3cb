// Whole arrays of tone and square samples from the vector sine, on the
// widest vector unit the processor has.
#include "synth/fast_sine.h"

#include "synth/sample_rules.h"
#include "synth/sine_avx2.h"
#include "synth/sine_lanes.h"

#include <cmath>

namespace sonivex::synth {

namespace {

constexpr double UNIT_GAIN = 1.0;

void toneSamplesSse2(const double* phases, std::int16_t* samples, std::size_t n)
{
    std::size_t i = 0;
    for (; i + SINE_LANES <= n; i += SINE_LANES) {
        // A nonzero result sends the group to the redo with the same phases and samples, for lanes
        // too near an integer for the approximation to settle the truncation.
        if (const int suspects = toneLanes(phases + i, samples + i))
            redoToneLanes(phases + i, samples + i, suspects);
    }
    // The tail, fewer than SINE_LANES samples, takes the scalar rule, which must agree with the
    // lanes or a sample would depend on its position in the array.
    for (; i < n; ++i)
        samples[i] = toneSample(phases[i], UNIT_GAIN);
}

void squareSamplesSse2(const double* phases, std::int16_t* samples, std::size_t n)
{
    std::size_t i = 0;
    for (; i + SINE_LANES <= n; i += SINE_LANES) {
        if (const int suspects = squareLanes(phases + i, samples + i))
            redoSquareLanes(phases + i, samples + i, suspects);
    }
    for (; i < n; ++i)
        samples[i] = squareSample(std::sin(static_cast<long double>(phases[i])), UNIT_GAIN);
}

} // namespace

bool hasVectorUnit(VectorUnit unit)
{
    // SSE2 needs no query because every x86-64 processor has it.
    return unit == VectorUnit::Sse2 || __builtin_cpu_supports("avx2");
}

VectorUnit fastestVectorUnit()
{
    // Initialised on the first call and reused after that, which matters because this is the
    // default argument of both sample functions.
    static const VectorUnit fastest = hasVectorUnit(VectorUnit::Avx2) ? VectorUnit::Avx2 : VectorUnit::Sse2;
    return fastest;
}

void toneSamples(const double* phases, std::int16_t* samples, std::size_t n, VectorUnit unit)
{
    // The unit is taken as given, so pass Avx2 only where hasVectorUnit confirms it.
    if (unit == VectorUnit::Avx2)
        toneSamplesAvx2(phases, samples, n);
    else
        toneSamplesSse2(phases, samples, n);
}

void squareSamples(const double* phases, std::int16_t* samples, std::size_t n, VectorUnit unit)
{
    if (unit == VectorUnit::Avx2)
        squareSamplesAvx2(phases, samples, n);
    else
        squareSamplesSse2(phases, samples, n);
}

} // namespace sonivex::synth
