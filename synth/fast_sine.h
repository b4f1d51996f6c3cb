// A double-precision approximation of 32768 * sin(p) for the vector loops
// (SSE2, AVX2): no branches, no calls, no table look-ups.
#pragma once

#include "synth/synth.h"

#include <cstddef>
#include <cstdint>

namespace sonivex::synth {

// Phases the approximation is made for; the fills only hold phases in it.
inline constexpr double FAST_SINE_MIN_PHASE = 0.0;
inline constexpr double FAST_SINE_MAX_PHASE = PHASE_TURN;

// Error bound of fastScaledSine against 32768 * sin(p) over the phase range:
//  - minimax error of the degree-13 polynomial on |r| <= pi/2 + 0.001:
//    3.97e-14, times 32768 = 1.3e-9;
//  - reduction r = (p - k*PI_HI) - k*PI_LO, k in {0,1,2}: p - k*PI_HI is
//    exact (Sterbenz), the second subtraction rounds by at most 1.1e-16, and
//    pi - PI_HI - PI_LO is below 1e-32: at most 3.7e-12 after scaling;
//  - Horner evaluation in double with coefficients rounded to double: fewer
//    than 8 roundings of at most half an ulp of a value below 32768, 3e-11.
// Total below 1.4e-9; the test measures about 1e-9 at worst.
inline constexpr double FAST_SINE_ERROR_BOUND = 1.4e-9;

// A sample computed from the approximation is trusted only when the
// approximation lies at least this far from every integer (zero included):
// then the exact 32768 * sin(p), and the extended sine that is within one
// extended ulp (below 4e-15 after scaling) of it, truncate to the same
// integer and have the same sign. 1e-6 is 700 times the bound above; it
// sends about one sample in 500,000 to the extended sine.
inline constexpr double FAST_SINE_GUARD = 1e-6;
static_assert(FAST_SINE_GUARD > 100 * FAST_SINE_ERROR_BOUND);

namespace fast_sine_detail {
// pi split so that k * PI_HI is exact for the small k used here.
inline constexpr double PI_HI = 0x1.921fb54442d18p+1;
inline constexpr double PI_LO = 0x1.1a62633145c07p-53;
inline constexpr double INV_PI = 0x1.45f306dc9c883p-2;
// Adding and subtracting 1.5 * 2^52 rounds a small double to an integer.
inline constexpr double ROUNDING_SHIFT = 0x1.8p52;
// Minimax odd polynomial for sin on |r| <= pi/2 + 0.001, pre-scaled by
// 32768 (exact: a power of two).
inline constexpr double S = 32768.0;
inline constexpr double C1 = S * 0x1.ffffffffff2aep-1;
inline constexpr double C3 = S * -0x1.5555555522f1ep-3;
inline constexpr double C5 = S * 0x1.1111110347d90p-7;
inline constexpr double C7 = S * -0x1.a019faf89c286p-13;
inline constexpr double C9 = S * 0x1.71dc93fad69b6p-19;
inline constexpr double C11 = S * -0x1.adf407725dbd2p-26;
inline constexpr double C13 = S * 0x1.51e1abd8c6708p-33;
} // namespace fast_sine_detail

// 32768 * sin(p) for p in [FAST_SINE_MIN_PHASE, FAST_SINE_MAX_PHASE], within
// FAST_SINE_ERROR_BOUND; meaningless outside that range. T is double or a
// GCC vector of doubles: the same operations in the same order, so every
// lane rounds exactly as the scalar does.
// Always inlined, so that a function built for a wider vector unit gets it
// compiled for that unit.
template <typename T>
[[gnu::always_inline]] inline T fastScaledSine(T p)
{
    using namespace fast_sine_detail;
    // Nearest multiple of pi: k is 0, 1 or 2 in the phase range.
    const T k = (p * INV_PI + ROUNDING_SHIFT) - ROUNDING_SHIFT;
    const T r = (p - k * PI_HI) - k * PI_LO;
    // cos(k * pi) for k in {0, 1, 2}, without a branch.
    const T sign = 1.0 - 2.0 * k * (2.0 - k);
    const T r2 = r * r;
    T q = r2 * C13 + C11;
    q = q * r2 + C9;
    q = q * r2 + C7;
    q = q * r2 + C5;
    q = q * r2 + C3;
    q = q * r2 + C1;
    return (r * q) * sign;
}

// SSE2 is the x86-64 baseline; AVX2 does twice the lanes per instruction.
// Both give the same samples: the same operations, no fused multiply-add.
enum class VectorUnit { Sse2, Avx2 };

// The widest unit this processor has, asked once.
VectorUnit fastestVectorUnit();
bool hasVectorUnit(VectorUnit unit);

// Tone samples at Gain 1.0, identical to toneSample(phase, 1.0), for phases
// that all lie in the fast range.
void toneSamples(const double* phases, std::int16_t* samples, std::size_t n,
                 VectorUnit unit = fastestVectorUnit());

// Square samples at Gain 1.0, identical to squareSample() of the extended
// sine, for phases that all lie in the fast range.
void squareSamples(const double* phases, std::int16_t* samples, std::size_t n,
                   VectorUnit unit = fastestVectorUnit());

} // namespace sonivex::synth
