// CPU time of one measurement of 3 s of recording against 6 s of written
// frames, the recording taken 0.7 s in: what the figures cost once a loop's
// recording ends, for each signal heard as written (measured sample for
// sample), bent by a square law, and the paths that take the resampler (a
// clock 50 ppm fast, a 48 kHz recording). Report medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include "measure/measurement.h"
#include "measure/planar.h"
#include "measure/resampler.h"
#include "synth/synth.h"
#include "synth/written_stream.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace sonivex;
using synth::Frame;

constexpr std::size_t WRITTEN_FRAMES = 6 * synth::SAMPLE_RATE_HZ;
// At 44,100 Hz the cut starts 0.68 s in and ends at frame 30,011 + 132,300 = 162,311 of 264,600.
// recordingOf indexes the written frames without a bounds check, so start plus length must stay
// within WRITTEN_FRAMES.
constexpr std::size_t RECORDED_FROM = 30'011;
constexpr std::size_t RECORDED_FRAMES = 3 * synth::SAMPLE_RATE_HZ;
constexpr double SQUARE_LAW = 0.01;
constexpr double DRIFT = 50e-6;
constexpr std::uint32_t CONVERTED_RATE_HZ = 48'000;
constexpr double INT16_FULL_SCALE = 32768.0;

enum class Path { Exact, Bent, Drifting, Converted };

// The recording, and its rate.
std::pair<std::vector<float>, std::uint32_t> recordingOf(const std::vector<Frame>& written, Path path)
{
    std::vector<float> r;
    for (std::size_t f = RECORDED_FROM; f < RECORDED_FROM + RECORDED_FRAMES; ++f)
        for (const std::int16_t s : {written[f].left, written[f].right}) {
            const double x = s / INT16_FULL_SCALE;
            // The square law lifts both halves of the wave: 0.5 becomes 0.5025 and -0.5 becomes
            // -0.4975. That lopsidedness is the distortion. Peaks near full scale may pass 1.0 and
            // are kept, as nothing here clips the floats.
            r.push_back(static_cast<float>(path == Path::Bent ? x + SQUARE_LAW * x * x : x));
        }
    if (path == Path::Exact || path == Path::Bent)
        return {r, synth::SAMPLE_RATE_HZ};
    // A drifting recording still states the nominal rate, so the drift shows in its samples and
    // not in the rate handed to the measurement. The converted one states its true 48,000 Hz.
    const std::uint32_t rate = path == Path::Converted ? CONVERTED_RATE_HZ : synth::SAMPLE_RATE_HZ;
    // Source frames to advance per output frame: 44,100 / 48,000 = 0.91875 when converted, about
    // 0.99995 for the fast clock, which takes slightly more samples of the same sound.
    const double step = path == Path::Converted ? static_cast<double>(synth::SAMPLE_RATE_HZ) / CONVERTED_RATE_HZ
                                                : 1.0 / (1.0 + DRIFT);
    const measure::Planar planar = measure::recordingPlanar(r, synth::CHANNELS);
    // Dividing the length by the step gives the output frames that fit, and one less keeps the
    // last position inside the source. With drift that is 132,306 - 1 = 132,305 frames, the last
    // read near source frame 132,297.
    const measure::Planar moved = measure::Resampler(synth::SAMPLE_RATE_HZ)
                                      .resample(planar, 0.0, step, static_cast<std::size_t>(RECORDED_FRAMES / step) - 1);
    // The resampler works on one array per channel; the measurement gets its recording
    // interleaved, as the unresampled paths return it.
    std::vector<float> out;
    for (std::size_t f = 0; f < moved[0].size(); ++f)
        for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch)
            out.push_back(static_cast<float>(moved[ch][f]));
    return {out, rate};
}

void measureRecording(benchmark::State& state, synth::Signal signal, Path path)
{
    // Signal and recording are built before the timed loop, so neither synthesis nor resampling of
    // the test recording counts towards the result.
    const std::vector<Frame> written = synth::writtenFrames(signal, WRITTEN_FRAMES);
    const auto [recording, rate] = recordingOf(written, path);
    const measure::MeasureInput input{signal, written, recording, synth::CHANNELS, rate};
    for (auto _ : state) {
        measure::Measurement m = measure::measure(input);
        benchmark::DoNotOptimize(m);
    }
    // One more run after the timed loop, whose result serves for the label.
    const measure::Measurement m = measure::measure(input);
    // The label shows whether a case took the way it is meant to time: a drifting or converted
    // case without "resampled" would be timing something else.
    state.SetLabel(std::string(m.outcome == measure::Outcome::Measured ? "measured" : "not measured") +
                   (m.alignment.resampled ? ", resampled" : "") + ", " + std::to_string(m.blocks) + " blocks");
}

BENCHMARK_CAPTURE(measureRecording, noise_exact, synth::Signal::Noise, Path::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, sine_exact, synth::Signal::Sine1050, Path::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, sine_antiphase_exact, synth::Signal::Sine1050Antiphase, Path::Exact)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, square_exact, synth::Signal::Square441, Path::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, smpte_exact, synth::Signal::Imd60_7000, Path::Exact)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, twin_5_6_exact, synth::Signal::Imd5000_6000, Path::Exact)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, twin_8_9_exact, synth::Signal::Imd8000_9000, Path::Exact)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, sine_bent, synth::Signal::Sine1050, Path::Bent)->Unit(benchmark::kMillisecond);
// From here on the recordings have passed through the resampler in recordingOf.
BENCHMARK_CAPTURE(measureRecording, smpte_drifting, synth::Signal::Imd60_7000, Path::Drifting)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, noise_drifting, synth::Signal::Noise, Path::Drifting)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, noise_48khz, synth::Signal::Noise, Path::Converted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureRecording, twin_8_9_48khz, synth::Signal::Imd8000_9000, Path::Converted)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
