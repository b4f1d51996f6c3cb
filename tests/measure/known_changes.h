// Recordings for the measurement's tests, made from the synthesis's own
// frames through changes whose effect on each figure has a closed form: a
// polynomial bent into every sample, 16-bit requantisation with TPDF
// dither, a clock running at another rate (the tone's period drawn
// band-limited at the new instants), a first-order high-pass, a biquad,
// one channel leaking into the other.
#pragma once

#include "synth/signals.h"
#include "synth/stereo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonivex::measure::test {

using synth::Frame;

// A written sample in full scale.
double fullScale(std::int16_t s);

// Interleaved stereo: each channel of each frame through `f`.
template <typename F>
std::vector<float> eachSample(std::span<const Frame> frames, F f)
{
    std::vector<float> out;
    out.reserve(2 * frames.size());
    for (const Frame& fr : frames) {
        out.push_back(static_cast<float>(f(fullScale(fr.left))));
        out.push_back(static_cast<float>(f(fullScale(fr.right))));
    }
    return out;
}

// y = x + a x^2 + b x^3.
std::vector<float> bent(std::span<const Frame> frames, double a, double b);

// Each sample times `gain`, requantised to 16 bits with TPDF dither (two
// uniform draws of one LSB each), as s / 32768.
std::vector<float> ditheredAt(std::span<const Frame> frames, double gain, std::uint64_t seed);

// A tone signal's frames drawn band-limited (the Fourier series of one
// period of `written`, which starts at a period's start) at instants
// start + n * step written frames, n < count, stereo interleaved.
std::vector<float> drawnAt(std::span<const Frame> period, double start, double step, std::size_t count);

// One-pole filters on interleaved stereo, each channel on its own.
// y[n] = alpha (y[n-1] + x[n] - x[n-1]), alpha = exp(-2 pi fc / fs): on a
// flat stretch the output falls by alpha every frame.
std::vector<float> highPassed(std::span<const float> interleaved, double cornerHz);

// A biquad's coefficients (b0, b1, b2, a1, a2; a0 = 1), its response at a
// frequency, and the filter run over interleaved stereo.
struct Biquad {
    double b0, b1, b2, a1, a2;
};
// Robert Bristow-Johnson's cookbook: a peaking equaliser and a low-pass.
Biquad peaking(double hz, double gainDb, double q);
Biquad lowPass(double hz, double q);
Biquad highPass(double hz, double q);
std::array<double, 2> responseAt(const Biquad& f, double hz); // real, imaginary
std::vector<float> filtered(std::span<const float> interleaved, const Biquad& f);

// Left gets `rightIntoLeft` times the right, right `leftIntoRight` times
// the left.
std::vector<float> leaked(std::span<const Frame> frames, double rightIntoLeft, double leftIntoRight);

} // namespace sonivex::measure::test
