// Test-signal synthesis: generator settings, noise generator and buffer fill.
// Pure computation: no Qt, no audio API, no allocation. Everything here is
// called from one thread (the UI thread in the program).
#pragma once

#include "synth/signals.h"

#include <cstddef>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "Sonivex needs long double with a 64-bit significand (x87 extended "
              "precision) to produce its exact samples; build on x86/x86-64 with "
              "GCC or Clang.");

namespace sonivex::synth {

// Stream format shared by synthesis and output.
inline constexpr std::uint32_t SAMPLE_RATE_HZ = 44'100;
inline constexpr std::uint16_t CHANNELS = 2;
inline constexpr std::uint16_t BITS_PER_SAMPLE = 16;
inline constexpr std::size_t BYTES_PER_FRAME = CHANNELS * BITS_PER_SAMPLE / 8;
inline constexpr std::size_t BUFFER_BYTES = 16'384;
inline constexpr std::size_t FRAMES_PER_BUFFER = BUFFER_BYTES / BYTES_PER_FRAME;

// 1/44100 in extended precision, bit for bit.
inline constexpr long double SAMPLE_PERIOD = 0xBE37C63A8F8BB6E7p-79L;
static_assert(SAMPLE_PERIOD == 1.0L / SAMPLE_RATE_HZ);
inline constexpr long double SINE_SCALE = 32768.0L;
inline constexpr long double SQUARE_LEVEL = 16384.0L;

// The module-wide generator state. One instance lives for the life of the
// program; tests and tools make their own fresh ones.
struct Generator {
    std::int32_t FreqL = 0;
    std::int32_t FreqR = 0;
    double PhaseL = 0.0;
    double PhaseR = 0.0;
    double Gain = 0.0;
    std::int16_t SampleL = 0;
    std::int16_t SampleR = 0;
    std::int16_t MixSample = 0;
    std::int32_t ByteIndex = 0;
    std::uint64_t RandomState = 1;
};

// Selection operations: load a tone's frequencies and restart its phases.
void x_1khz_0(Generator& g);
void x_1khz_180(Generator& g);
void x_441_sq(Generator& g);
void x_imd(Generator& g);
void x_imd_2nd(Generator& g);
void x_imd_3(Generator& g);
// Runs the selection operation of a tone signal; Noise has none and does nothing.
void select(Generator& g, Signal s);

std::uint32_t NextRandom(Generator& g);
std::uint32_t RandomBelow(Generator& g, std::uint32_t n);

// Phase increment per frame for a frequency, and one phase step with wrap.
long double phaseIncrement(std::int32_t freqHz);
double stepPhase(double phase, long double increment);

// Fill one BUFFER_BYTES buffer with the checked signal (fast, bit-exact).
void FillBuffer(Generator& g, const SignalChecks& checked, std::uint8_t* buffer);

// The same fill computed literally with the extended-precision sine for
// every sample; slow, kept as the reference the fast path is proven against.
void FillBufferReference(Generator& g, const SignalChecks& checked, std::uint8_t* buffer);

} // namespace sonivex::synth
