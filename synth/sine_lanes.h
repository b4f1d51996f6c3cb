// Four samples at a time from the vector sine (SSE2, the x86-64 baseline),
// inline so a fill can run them in the shadow of its phase loop. Each call
// returns one bit per lane whose sample must be redone with the extended
// sine because the approximation fell inside the guard band.
#pragma once

#include "synth/fast_sine.h"
#include "synth/sample_rules.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

namespace sonivex::synth {

inline constexpr std::size_t SINE_LANES = 4;

namespace sine_lanes_detail {

inline constexpr double UNIT_GAIN = 1.0;

// Exact for |v| below 2^51, far more than a scaled sine reaches.
inline __m128d nearestInteger(__m128d v)
{
    return (v + fast_sine_detail::ROUNDING_SHIFT) - fast_sine_detail::ROUNDING_SHIFT;
}

// One bit per lane: set where |distance| < FAST_SINE_GUARD.
inline int withinGuard(__m128d distance)
{
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), distance);
    return _mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(FAST_SINE_GUARD)));
}

// Four truncated values as four 16-bit samples. The pack saturates where a
// sample takes the low 16 bits; the two differ only beyond +-32,768, which
// a value outside the guard band of every integer never reaches.
inline void storeSamples(std::int16_t* out, __m128d a, __m128d b)
{
    const __m128i ints = _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(ints, ints));
}

inline __m128d squareLevel(__m128d v)
{
    const __m128d positive = _mm_cmpge_pd(v, _mm_setzero_pd());
    return _mm_or_pd(_mm_and_pd(positive, _mm_set1_pd(static_cast<double>(SQUARE_LEVEL))),
                     _mm_andnot_pd(positive, _mm_set1_pd(static_cast<double>(-SQUARE_LEVEL))));
}

} // namespace sine_lanes_detail

// Tone samples of four phases in the fast range.
inline int toneLanes(const double* phases, std::int16_t* out)
{
    using namespace sine_lanes_detail;
    const __m128d a = fastScaledSine(_mm_loadu_pd(phases));
    const __m128d b = fastScaledSine(_mm_loadu_pd(phases + 2));
    storeSamples(out, a, b);
    return withinGuard(a - nearestInteger(a)) | withinGuard(b - nearestInteger(b)) << 2;
}

// Square samples of four phases in the fast range; the sign decides, so the
// guard band is around zero only.
inline int squareLanes(const double* phases, std::int16_t* out)
{
    using namespace sine_lanes_detail;
    const __m128d a = fastScaledSine(_mm_loadu_pd(phases));
    const __m128d b = fastScaledSine(_mm_loadu_pd(phases + 2));
    storeSamples(out, squareLevel(a), squareLevel(b));
    return withinGuard(a) | withinGuard(b) << 2;
}

inline void redoToneLanes(const double* phases, std::int16_t* out, int suspects)
{
    for (std::size_t lane = 0; lane < SINE_LANES; ++lane) {
        if ((suspects >> lane & 1) != 0)
            out[lane] = toneSample(phases[lane], sine_lanes_detail::UNIT_GAIN);
    }
}

inline void redoSquareLanes(const double* phases, std::int16_t* out, int suspects)
{
    for (std::size_t lane = 0; lane < SINE_LANES; ++lane) {
        if ((suspects >> lane & 1) != 0)
            out[lane] = squareSample(std::sin(static_cast<long double>(phases[lane])),
                                     sine_lanes_detail::UNIT_GAIN);
    }
}

} // namespace sonivex::synth
