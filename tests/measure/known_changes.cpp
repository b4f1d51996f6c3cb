/*
 * Turns written 16-bit frames or interleaved float stereo into altered recordings, computed in
 * double and rounded to float on output. What the frame-based changes return can be fed to the
 * filters, so a test can chain them. Each filter run starts from zero state, so its first outputs
 * carry a settling transient that the caller has to run past or accept.
 */
#include "known_changes.h"

#include "synth/synth.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

namespace sonivex::measure::test {

namespace {
constexpr double INT16_FULL_SCALE = 32768.0;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
} // namespace

// -32768 becomes exactly -1, while 32767 stays one step short of 1.
double fullScale(std::int16_t s)
{
    return s / INT16_FULL_SCALE;
}

std::vector<float> bent(std::span<const Frame> frames, double a, double b)
{
    return eachSample(frames, [&](double x) { return x + a * x * x + b * x * x * x; });
}

std::vector<float> ditheredAt(std::span<const Frame> frames, double gain, std::uint64_t seed)
{
    // Both channels draw from this one sequence, left before right in each frame, so the seed
    // fixes the dither of the whole recording.
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> lsb(-0.5, 0.5);
    return eachSample(frames, [&](double x) {
        // The dither is added in LSBs before rounding: a scaled sample of 100.3 can come out as
        // 99, 100 or 101.
        const double v = x * gain * INT16_FULL_SCALE + lsb(random) + lsb(random);
        return std::round(v) / INT16_FULL_SCALE;
    });
}

std::vector<float> drawnAt(std::span<const Frame> period, double start, double step, std::size_t count)
{
    const std::size_t p = period.size();
    // For p = 100 this is bin 50, the Nyquist bin itself; for p = 101 it is bin 50 too, but that
    // lies below Nyquist and counts twice.
    const std::size_t top = p / 2;
    std::array<std::vector<std::complex<double>>, 2> coefficients;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        coefficients[ch].resize(top + 1);
        for (std::size_t k = 0; k <= top; ++k) {
            std::complex<double> sum = 0.0;
            for (std::size_t n = 0; n < p; ++n) {
                const double x = fullScale(ch == 0 ? period[n].left : period[n].right);
                // Whole turns are taken out in integers, so the angle stays small and exact: k =
                // 3, n = 50, p = 100 gives 150 % 100 = 50, half a turn.
                sum += x * std::polar(1.0, -TWO_PI * static_cast<double>(k * n % p) / static_cast<double>(p));
            }
            // x(t) = sum over k of c_k e^(2 pi i k t / p), the real part:
            // the bins between 0 and the Nyquist bin count twice.
            const bool once = k == 0 || (p % 2 == 0 && k == top);
            coefficients[ch][k] = sum * (once ? 1.0 : 2.0) / static_cast<double>(p);
        }
    }
    std::vector<float> out;
    out.reserve(2 * count);
    for (std::size_t n = 0; n < count; ++n) {
        const double t = start + static_cast<double>(n) * step;
        // Whole periods drop out here, so a long recording loses no phase precision: t = 250 with
        // p = 100 leaves half a turn.
        const double turns = std::fmod(t, static_cast<double>(p)) / static_cast<double>(p);
        const std::complex<double> z = std::polar(1.0, TWO_PI * turns);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            std::complex<double> zk = 1.0;
            double v = 0.0;
            for (std::size_t k = 0; k <= top; ++k) {
                v += (coefficients[ch][k] * zk).real();
                // zk runs through the powers of z from z^0 = 1, one for each bin, without a sine
                // and cosine per harmonic.
                zk *= z;
            }
            out.push_back(static_cast<float>(v));
        }
    }
    return out;
}

std::vector<float> highPassed(std::span<const float> interleaved, double cornerHz)
{
    const double alpha = std::exp(-TWO_PI * cornerHz / synth::SAMPLE_RATE_HZ);
    std::vector<float> out(interleaved.size());
    for (std::size_t ch = 0; ch < 2; ++ch) {
        double y = 0.0;
        double previous = 0.0;
        for (std::size_t i = ch; i < interleaved.size(); i += 2) {
            y = alpha * (y + interleaved[i] - previous);
            previous = interleaved[i];
            out[i] = static_cast<float>(y);
        }
    }
    return out;
}

Biquad peaking(double hz, double gainDb, double q)
{
    // The root of the linear gain, hence 40 and not 20: the response at the centre is a * a, so 6
    // dB gives a = 1.413 and a gain of 1.995.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = TWO_PI * hz / synth::SAMPLE_RATE_HZ;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha * a) / a0, -2.0 * std::cos(w) / a0,
            (1.0 - alpha / a) / a0};
}

Biquad lowPass(double hz, double q)
{
    const double w = TWO_PI * hz / synth::SAMPLE_RATE_HZ;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    // The gain is 1 at 0 Hz, where both sums come to 2 (1 - c) / a0, and 0 at Nyquist, where b0 -
    // b1 + b2 cancels.
    return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

Biquad highPass(double hz, double q)
{
    const double w = TWO_PI * hz / synth::SAMPLE_RATE_HZ;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w);
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

std::array<double, 2> responseAt(const Biquad& f, double hz)
{
    const std::complex<double> z1 = std::polar(1.0, -TWO_PI * hz / synth::SAMPLE_RATE_HZ);
    const std::complex<double> h = (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1);
    return {h.real(), h.imag()};
}

std::vector<float> filtered(std::span<const float> interleaved, const Biquad& f)
{
    std::vector<float> out(interleaved.size());
    for (std::size_t ch = 0; ch < 2; ++ch) {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (std::size_t i = ch; i < interleaved.size(); i += 2) {
            const double x = interleaved[i];
            const double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
            // The older value moves first; the other order would put the current sample in both
            // delays.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            out[i] = static_cast<float>(y);
        }
    }
    return out;
}

std::vector<float> leaked(std::span<const Frame> frames, double rightIntoLeft, double leftIntoRight)
{
    std::vector<float> out;
    for (const Frame& f : frames) {
        out.push_back(static_cast<float>(fullScale(f.left) + rightIntoLeft * fullScale(f.right)));
        out.push_back(static_cast<float>(fullScale(f.right) + leftIntoRight * fullScale(f.left)));
    }
    return out;
}

} // namespace sonivex::measure::test
