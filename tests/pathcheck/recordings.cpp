/*
 * Turns 16-bit stereo frames into the float recordings the tests compare against, and measures
 * such recordings. Several makers send their frames through eachSample, each with its own
 * per-sample model of a server's arithmetic, and the result is interleaved, left sample first. The
 * volume helpers convert decibels or percent to steps on a cubic scale, and linearOf turns steps
 * back into the gain those models take. scale and mixIn change a recording in place; nothing else
 * is shared, so calls need no fixed order.
 */
#include "recordings.h"

#include "synth/written_stream.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sonivex::pathcheck::test {

namespace {

constexpr double VOLUME_NORM = 0x10000;
constexpr double PERCENT = 100.0;
constexpr int FIXED_POINT_SHIFT = 16;
constexpr double FIXED_POINT_ONE = 1 << FIXED_POINT_SHIFT;
constexpr std::int64_t S16_MIN = -32768;
constexpr std::int64_t S16_MAX = 32767;

float heardSample(std::int16_t s)
{
    // A 16-bit value divided by a power of two is exact in float, so rounding enters only with a
    // gain.
    return static_cast<float>(s) / INT16_FULL_SCALE;
}

template <typename PerSample>
std::vector<float> eachSample(std::span<const Frame> frames, PerSample f)
{
    std::vector<float> out;
    out.reserve(frames.size() * synth::CHANNELS);
    for (const Frame& fr : frames) {
        out.push_back(f(fr.left));
        out.push_back(f(fr.right));
    }
    return out;
}

// The inverse of linearOf, to the nearest step: a gain of 0.125 has the cube root 0.5 and becomes
// step 32768.
std::uint32_t volumeOfLinear(double linear)
{
    return static_cast<std::uint32_t>(std::lround(std::cbrt(linear) * VOLUME_NORM));
}

} // namespace

std::vector<Frame> writtenFrames(synth::Signal s, std::size_t count, std::uint64_t noiseSeed)
{
    return synth::WrittenStream(s, noiseSeed).next(count);
}

std::uint32_t volumeOfDb(double db)
{
    return volumeOfLinear(amplitudeRatio(db));
}

// Percent counts steps, not amplitude: 50 % is step 32768, which linearOf turns into a gain of
// 0.125.
std::uint32_t volumeOfPercent(double percent)
{
    return static_cast<std::uint32_t>(std::lround(percent / PERCENT * VOLUME_NORM));
}

double linearOf(std::uint32_t volume)
{
    const double f = volume / VOLUME_NORM;
    return f * f * f;
}

std::uint32_t multiplyVolumes(std::uint32_t a, std::uint32_t b)
{
    const auto norm = static_cast<std::uint64_t>(VOLUME_NORM);
    // Widened to 64 bits because two volumes of 0x10000 already multiply to 2^32; adding half the
    // norm rounds to the nearest step.
    return static_cast<std::uint32_t>((std::uint64_t{a} * b + norm / 2) / norm);
}

std::vector<float> heard(std::span<const Frame> frames)
{
    return eachSample(frames, heardSample);
}

std::vector<float> scaledByPulseAudio(std::span<const Frame> frames, double gain)
{
    const auto g = static_cast<float>(gain);
    return eachSample(frames, [g](std::int16_t s) { return heardSample(s) * g; });
}

float pipeWireGain(std::uint32_t volume)
{
    const float v = static_cast<float>(volume) / static_cast<float>(VOLUME_NORM);
    return v * v * v;
}

std::vector<float> scaledByPipeWire(std::span<const Frame> frames, std::uint32_t volume)
{
    const float g = pipeWireGain(volume);
    return eachSample(frames, [g](std::int16_t s) { return heardSample(s) * g; });
}

float pulseAudioS16Sample(std::int16_t s, double gain)
{
    // A gain of 0.5 becomes 32768, so sample 3 ends as 1 but sample -3 as -2. The clamp matters
    // once a gain above 1 pushes the product out of range.
    const auto fixed = static_cast<std::int64_t>(std::lrint(gain * FIXED_POINT_ONE));
    // An arithmetic shift: the product floored, as PulseAudio's is.
    const std::int64_t t = std::clamp((s * fixed) >> FIXED_POINT_SHIFT, S16_MIN, S16_MAX);
    return heardSample(static_cast<std::int16_t>(t));
}

std::vector<float> scaledByPulseAudioS16(std::span<const Frame> frames, double gain)
{
    return eachSample(frames, [gain](std::int16_t s) { return pulseAudioS16Sample(s, gain); });
}

void scale(std::vector<float>& samples, float gain)
{
    for (float& v : samples)
        v *= gain;
}

double rmsDbfs(std::span<const float> samples)
{
    double e = 0.0;
    for (const float v : samples)
        e += static_cast<double>(v) * v;
    return units::rmsDbfs(e, samples.size());
}

void mixIn(std::vector<float>& samples, std::span<const float> other, double levelDbfs)
{
    // Sound at -20 dBFS wanted at -60 gets -40 dB, a factor of 0.01. `other` must be at least as
    // long as `samples`; what it holds beyond that is ignored.
    const double gain = amplitudeRatio(levelDbfs - rmsDbfs(other));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += static_cast<float>(gain * other[i]);
}

std::vector<float> resampled(std::span<const float> samples, std::uint32_t rateHz)
{
    const std::size_t frames = samples.size() / synth::CHANNELS;
    const double step = static_cast<double>(synth::SAMPLE_RATE_HZ) / rateHz;
    std::vector<float> out;
    // Position t is in input frames and moves by 0.91875 at 48,000 Hz. Stopping before the last
    // frame keeps i + 1 in range, so fewer than two frames give an empty result.
    for (double t = 0.0; t + 1.0 < static_cast<double>(frames); t += step) {
        const auto i = static_cast<std::size_t>(t);
        const double frac = t - static_cast<double>(i);
        for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
            const double a = samples[i * synth::CHANNELS + ch];
            const double b = samples[(i + 1) * synth::CHANNELS + ch];
            out.push_back(static_cast<float>(a + frac * (b - a)));
        }
    }
    return out;
}

std::vector<float> halfFrameShifted(std::span<const Frame> frames)
{
    std::vector<float> out;
    // Written as i + 1 < size so that an empty span does not wrap around; the result is one frame
    // shorter than the input.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        out.push_back((heardSample(frames[i].left) + heardSample(frames[i + 1].left)) / 2);
        out.push_back((heardSample(frames[i].right) + heardSample(frames[i + 1].right)) / 2);
    }
    return out;
}

double levelBesideDbfs(std::span<const float> heard, std::span<const float> change)
{
    double left = 0.0;
    for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
        double cross = 0.0;
        double energy = 0.0;
        for (std::size_t i = ch; i < heard.size(); i += synth::CHANNELS) {
            cross += static_cast<double>(heard[i]) * change[i];
            energy += static_cast<double>(heard[i]) * heard[i];
        }
        // The least-squares share of `heard` in `change`. For one channel with heard 1, 1 and
        // change 0.5, -0.1 it is 0.4 / 2 = 0.2, leaving 0.3 and -0.3. It divides by the channel's
        // energy, so neither channel of `heard` may be silent.
        const double proportional = cross / energy;
        for (std::size_t i = ch; i < heard.size(); i += synth::CHANNELS) {
            const double rest = change[i] - proportional * heard[i];
            left += rest * rest;
        }
    }
    return powerDb(left / static_cast<double>(heard.size()));
}

} // namespace sonivex::pathcheck::test
