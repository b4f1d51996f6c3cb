// Time of one path check of 3 s of recording against 4 s of written frames,
// the recording taken 0.5 s in: what the capability costs the user after
// its recording ends, for the paths the check meets (unchanged, the bar,
// a device's volume, added sound, dropouts, skips without silence, one
// channel out of step, resampled). Report medians: --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true.
#include "pathcheck/path_check.h"
#include "pathcheck/words.h"
#include "synth/synth.h"
#include "synth/written_stream.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace sonivex;
using synth::Frame;

constexpr std::size_t WRITTEN_FRAMES = 4 * synth::SAMPLE_RATE_HZ;
// The cut covers frames 22,050 to 154,350 of 176,400 at 44,100 Hz. It must end within
// WRITTEN_FRAMES, because recordingOf does not check its index.
constexpr std::size_t RECORDED_FROM = synth::SAMPLE_RATE_HZ / 2;
constexpr std::size_t RECORDED_FRAMES = 3 * synth::SAMPLE_RATE_HZ;
constexpr double BAR_GAIN = 0.01;
constexpr double MIXED_GAIN = 0.01;
// A fixed seed mixes in the same foreign noise on each run, which keeps timings comparable.
constexpr std::uint64_t OTHER_NOISE_SEED = 12'345;
constexpr std::size_t DROPOUT_FRAMES = 512;
// Dropouts start at 22,050, 44,100 and so on to 110,250: five in the recording, each 512 frames or
// about 11.6 ms. A sixth would start at the very end and is left out by the loop's bound.
constexpr std::size_t DROPOUT_EVERY = synth::SAMPLE_RATE_HZ / 2;
constexpr std::uint32_t CONVERTED_RATE_HZ = 48'000;
constexpr double DEVICE_GAIN = 0.125;
// Two skips of a graph cycle without silence, and the right channel a cycle
// ahead of the left for a while.
constexpr std::size_t CYCLE_FRAMES = 1'024;
constexpr std::size_t SKIP_AT = synth::SAMPLE_RATE_HZ;
constexpr std::size_t OUT_OF_STEP_AT = synth::SAMPLE_RATE_HZ;
constexpr std::size_t OUT_OF_STEP_FRAMES = synth::SAMPLE_RATE_HZ / 4;

enum class Path { Exact, Bar, Device, Mixed, Dropouts, Skips, OutOfStep, Resampled };

// Makes the interleaved recording for one path: a scaled cut of the written frames, then the one
// change the path asks for. Exact, Bar and Device meet none of the later branches and return the
// scaled cut as it is.
std::vector<float> recordingOf(const std::vector<Frame>& written, Path path)
{
    std::vector<float> r;
    // The device's volume comes on top of the bar's: 0.01 * 0.125 = 0.00125.
    const double gain = path == Path::Bar ? BAR_GAIN : path == Path::Device ? BAR_GAIN * DEVICE_GAIN : 1.0;
    for (std::size_t f = RECORDED_FROM; f < RECORDED_FROM + RECORDED_FRAMES; ++f)
        for (const std::int16_t s : {written[f].left, written[f].right})
            r.push_back(static_cast<float>(s) / pathcheck::INT16_FULL_SCALE * static_cast<float>(gain));
    if (path == Path::Mixed) {
        const std::vector<Frame> other =
            synth::WrittenStream(synth::Signal::Noise, OTHER_NOISE_SEED).next(RECORDED_FRAMES);
        // Two samples per frame, so frame f has its left sample at 2f and its right at 2f + 1. The
        // index sums below rely on this layout.
        for (std::size_t f = 0; f < RECORDED_FRAMES; ++f) {
            r[2 * f] += static_cast<float>(MIXED_GAIN * other[f].left / pathcheck::INT16_FULL_SCALE);
            r[2 * f + 1] += static_cast<float>(MIXED_GAIN * other[f].right / pathcheck::INT16_FULL_SCALE);
        }
    }
    if (path == Path::Dropouts)
        for (std::size_t f = DROPOUT_EVERY; f + DROPOUT_FRAMES < RECORDED_FRAMES; f += DROPOUT_EVERY)
            std::fill(r.begin() + static_cast<std::ptrdiff_t>(2 * f),
                      r.begin() + static_cast<std::ptrdiff_t>(2 * (f + DROPOUT_FRAMES)), 0.0f);
    if (path == Path::Skips)
        for (const std::size_t at : {2 * SKIP_AT, SKIP_AT})
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(2 * at),
                    r.begin() + static_cast<std::ptrdiff_t>(2 * (at + CYCLE_FRAMES)));
    if (path == Path::OutOfStep)
        for (std::size_t f = OUT_OF_STEP_AT; f < OUT_OF_STEP_AT + OUT_OF_STEP_FRAMES; ++f)
            r[2 * f + 1] = r[2 * (f + CYCLE_FRAMES) + 1];
    if (path == Path::Resampled) {
        std::vector<float> converted;
        // The source position moves 0.91875 frames per output frame, giving about 144,000 frames
        // for 3 s.
        const double step = static_cast<double>(synth::SAMPLE_RATE_HZ) / CONVERTED_RATE_HZ;
        // Linear interpolation reads frames i and i + 1, so t must stay more than one frame short
        // of the end. For the third output frame t = 1.8375, which gives frame 1 plus 0.8375 of
        // the way to frame 2.
        for (double t = 0.0; t + 1.0 < RECORDED_FRAMES; t += step) {
            const auto i = static_cast<std::size_t>(t);
            for (std::size_t ch = 0; ch < 2; ++ch)
                converted.push_back(static_cast<float>(r[2 * i + ch] + (t - i) * (r[2 * (i + 1) + ch] - r[2 * i + ch])));
        }
        return converted;
    }
    return r;
}

void checkPath(benchmark::State& state, synth::Signal signal, Path path)
{
    const std::vector<Frame> written = synth::writtenFrames(signal, WRITTEN_FRAMES);
    const std::vector<float> recording = recordingOf(written, path);
    // The gain the check is told the stream has. Device passes the bar's 0.01 alone, although its
    // samples are scaled by 0.00125: the further factor of 0.125 is left for the check to meet in
    // the recording.
    const double stream = path == Path::Bar || path == Path::Device ? BAR_GAIN : 1.0;
    // The rate must match what recordingOf made: the resampled path returns 48 kHz frames, the
    // others keep the written rate. The stream gain is given once per channel.
    const pathcheck::PathCheckInput input{written, recording,
                                          path == Path::Resampled ? CONVERTED_RATE_HZ : synth::SAMPLE_RATE_HZ,
                                          {stream, stream}, pathcheck::SinkPrecision::float32(), std::nullopt};
    for (auto _ : state) {
        pathcheck::PathCheck result = pathcheck::checkPath(input);
        benchmark::DoNotOptimize(result);
    }
    // What the check made of it, beside its time.
    const pathcheck::PathCheck result = pathcheck::checkPath(input);
    // Verdict and counts reveal a case that no longer meets the path it was built for, which its
    // time alone would not show.
    state.SetLabel(std::string(pathcheck::verdictName(result.verdict)) + ", " +
                   std::to_string(result.skips.size()) + " skips, " + std::to_string(result.samplesBeyondPrecision) +
                   " beyond");
}

// Noise runs through all eight paths; the sine and IMD signals below cover a selection.
BENCHMARK_CAPTURE(checkPath, noise_exact, synth::Signal::Noise, Path::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_bar, synth::Signal::Noise, Path::Bar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_device, synth::Signal::Noise, Path::Device)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_mixed, synth::Signal::Noise, Path::Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_dropouts, synth::Signal::Noise, Path::Dropouts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_resampled, synth::Signal::Noise, Path::Resampled)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_skips, synth::Signal::Noise, Path::Skips)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, noise_out_of_step, synth::Signal::Noise, Path::OutOfStep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, sine_exact, synth::Signal::Sine1050, Path::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, sine_bar, synth::Signal::Sine1050, Path::Bar)->Unit(benchmark::kMillisecond);
// A steady tone repeats itself, so a skip in it leaves less to tell one position from another than
// a skip in noise does.
BENCHMARK_CAPTURE(checkPath, sine_skips, synth::Signal::Sine1050, Path::Skips)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, imd_skips, synth::Signal::Imd60_7000, Path::Skips)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkPath, imd_mixed, synth::Signal::Imd60_7000, Path::Mixed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
