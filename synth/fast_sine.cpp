// Whole arrays of tone and square samples from the vector sine.
#include "synth/fast_sine.h"

#include "synth/sample_rules.h"
#include "synth/sine_lanes.h"

#include <cmath>

namespace sonivex::synth {

namespace {
constexpr double UNIT_GAIN = 1.0;
} // namespace

void toneSamples(const double* phases, std::int16_t* samples, std::size_t n)
{
    std::size_t i = 0;
    for (; i + SINE_LANES <= n; i += SINE_LANES) {
        if (const int suspects = toneLanes(phases + i, samples + i))
            redoToneLanes(phases + i, samples + i, suspects);
    }
    for (; i < n; ++i)
        samples[i] = toneSample(phases[i], UNIT_GAIN);
}

void squareSamples(const double* phases, std::int16_t* samples, std::size_t n)
{
    std::size_t i = 0;
    for (; i + SINE_LANES <= n; i += SINE_LANES) {
        if (const int suspects = squareLanes(phases + i, samples + i))
            redoSquareLanes(phases + i, samples + i, suspects);
    }
    for (; i < n; ++i)
        samples[i] = squareSample(std::sin(static_cast<long double>(phases[i])), UNIT_GAIN);
}

} // namespace sonivex::synth
