// AVX2 versions of the sine loops. Only these functions carry the AVX2
// target, so nothing else in the program (no inline function emitted here)
// needs the instructions.
#include "synth/sine_avx2.h"

#include "synth/fast_sine.h"
#include "synth/sample_rules.h"

#include <cmath>
#include <immintrin.h>

namespace sonivex::synth {

namespace {

// One step is two vectors of four doubles, which pack into the eight 16-bit samples of one 128-bit
// store. The suspect mask follows the same layout: bits 0 to 3 for the first vector, 4 to 7 for
// the second.
constexpr std::size_t STEP = 8;
constexpr double UNIT_GAIN = 1.0;

[[gnu::target("avx2")]] inline __m256d nearestInteger(__m256d v)
{
    // The sum has no room for fraction bits, so subtracting the shift again leaves v rounded.
    // Reassociating the two operations, as -ffast-math permits, would cancel them and return v
    // itself.
    return (v + fast_sine_detail::ROUNDING_SHIFT) - fast_sine_detail::ROUNDING_SHIFT;
}

[[gnu::target("avx2")]] inline int withinGuard(__m256d distance)
{
    // -0.0 has just the sign bit set, so the and-not yields the absolute value.
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), distance);
    return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(FAST_SINE_GUARD), _CMP_LT_OQ));
}

// As in the SSE2 loop: the saturating pack equals the low 16 bits for every
// value outside the guard band.
[[gnu::target("avx2")]] inline void storeSamples(std::int16_t* out, __m256d a, __m256d b)
{
    const __m128i packed = _mm_packs_epi32(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

[[gnu::target("avx2")]] inline __m256d squareLevel(__m256d v)
{
    // Zero of either sign compares as positive and gets the upper level.
    const __m256d positive = _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_GE_OQ);
    return _mm256_blendv_pd(_mm256_set1_pd(static_cast<double>(-SQUARE_LEVEL)),
                            _mm256_set1_pd(static_cast<double>(SQUARE_LEVEL)), positive);
}

template <typename ExactRule>
void redo(const double* phases, std::int16_t* out, int suspects, ExactRule exact)
{
    // Overwrites flagged lanes and keeps the others: suspects 0b100001 recomputes lanes 0 and 5.
    for (std::size_t lane = 0; lane < STEP; ++lane) {
        if ((suspects >> lane & 1) != 0)
            out[lane] = exact(phases[lane]);
    }
}

std::int16_t exactTone(double p)
{
    return toneSample(p, UNIT_GAIN);
}

std::int16_t exactSquare(double p)
{
    return squareSample(std::sin(static_cast<long double>(p)), UNIT_GAIN);
}

} // namespace

[[gnu::target("avx2")]] void toneSamplesAvx2(const double* phases, std::int16_t* samples, std::size_t n)
{
    std::size_t i = 0;
    for (; i + STEP <= n; i += STEP) {
        const __m256d a = fastScaledSine(_mm256_loadu_pd(phases + i));
        const __m256d b = fastScaledSine(_mm256_loadu_pd(phases + i + 4));
        storeSamples(samples + i, a, b);
        // Truncation changes the sample at integers: 99.9999 gives 99 but 100.0001 gives 100, so
        // closeness to one makes a lane suspect. The redo must follow the store it patches.
        if (const int suspects = withinGuard(a - nearestInteger(a)) | withinGuard(b - nearestInteger(b)) << 4)
            redo(phases + i, samples + i, suspects, exactTone);
    }
    // Leftovers take the exact rule directly; n = 20 leaves four after two steps.
    for (; i < n; ++i)
        samples[i] = exactTone(phases[i]);
}

[[gnu::target("avx2")]] void squareSamplesAvx2(const double* phases, std::int16_t* samples, std::size_t n)
{
    std::size_t i = 0;
    for (; i + STEP <= n; i += STEP) {
        const __m256d a = fastScaledSine(_mm256_loadu_pd(phases + i));
        const __m256d b = fastScaledSine(_mm256_loadu_pd(phases + i + 4));
        storeSamples(samples + i, squareLevel(a), squareLevel(b));
        if (const int suspects = withinGuard(a) | withinGuard(b) << 4)
            redo(phases + i, samples + i, suspects, exactSquare);
    }
    for (; i < n; ++i)
        samples[i] = exactSquare(phases[i]);
}

} // namespace sonivex::synth
