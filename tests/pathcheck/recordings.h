// Recordings for the path check's tests, made from the synthesis's own
// frames by models of what a server does to them: the float and fixed-point
// arithmetic of PulseAudio and pipewire-pulse at a volume, added sound,
// dropouts, a crude rate conversion.
#pragma once

#include "pathcheck/path_check.h"
#include "synth/synth.h"
#include "units/decibels.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonivex::pathcheck::test {

using units::amplitudeDb;
using units::amplitudeRatio;
using units::powerDb;
using units::powerRatio;
using units::rmsDbfs;

// Frames 0 to count - 1 of a fresh start of a signal, filled buffer by
// buffer with FillBuffer as the program fills them; `noiseSeed` starts the
// noise generator elsewhere, for a second, unrelated noise.
std::vector<Frame> writtenFrames(synth::Signal s, std::size_t count, std::uint64_t noiseSeed = 1);

// libpulse's volume arithmetic: a level in dB to its volume steps (as
// pa_sw_volume_from_dB), steps to a linear gain in double (as
// pa_sw_volume_to_linear), and the product of two volumes in steps (as
// pa_sw_volume_multiply).
std::uint32_t volumeOfDb(double db);
std::uint32_t volumeOfPercent(double percent);
double linearOf(std::uint32_t volume);
std::uint32_t multiplyVolumes(std::uint32_t a, std::uint32_t b);

// Interleaved float samples, s / 32768 each: the frames heard unchanged.
std::vector<float> heard(std::span<const Frame> frames);

// PulseAudio on a float32 sink: the double gain rounded to float, the
// product rounded to float.
std::vector<float> scaledByPulseAudio(std::span<const Frame> frames, double gain);
// pipewire-pulse: the gain computed from the volume steps in float,
// (v / 0x10000)^3, then the product in float.
std::vector<float> scaledByPipeWire(std::span<const Frame> frames, std::uint32_t volume);
float pipeWireGain(std::uint32_t volume);
// PulseAudio on an s16 sink: the gain in 16.16 fixed point, the product
// floored to a 16-bit sample, heard through the monitor as s / 32768.
std::vector<float> scaledByPulseAudioS16(std::span<const Frame> frames, double gain);
float pulseAudioS16Sample(std::int16_t s, double gain);

// Every sample times `gain`, in float.
void scale(std::vector<float>& samples, float gain);
// `other`'s samples added at a gain that puts them at `levelDbfs` RMS.
void mixIn(std::vector<float>& samples, std::span<const float> other, double levelDbfs);
// RMS of interleaved samples in dB of full scale.
double rmsDbfs(std::span<const float> samples);
// A linear-interpolating rate conversion from 44,100 Hz to `rateHz`.
std::vector<float> resampled(std::span<const float> samples, std::uint32_t rateHz);
// Each frame halfway to the next one: the frames moved by half a frame,
// interpolated linearly.
std::vector<float> halfFrameShifted(std::span<const Frame> frames);
// The RMS level, in dBFS, of what is left of `change` once the part
// proportional to `heard` (channel by channel) is taken out: what the path
// check should find added to a recording heard + change.
double levelBesideDbfs(std::span<const float> heard, std::span<const float> change);

} // namespace sonivex::pathcheck::test
