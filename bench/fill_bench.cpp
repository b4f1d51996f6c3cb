// Time of one buffer fill for each signal, against the 92.9 ms that the
// other buffer takes to play. The phases run on from fill to fill, as in
// the program. Report medians: --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true.
#include "synth/synth.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>

namespace {

using namespace sonivex::synth;

constexpr double BUFFER_SECONDS = static_cast<double>(FRAMES_PER_BUFFER) / SAMPLE_RATE_HZ;
constexpr double MICROSECOND = 1e-6;

using Fill = void (*)(Generator&, const SignalChecks&, std::uint8_t*);

void fillSignal(benchmark::State& state, Signal signal, Fill fill)
{
    Generator g;
    select(g, signal);
    const SignalChecks checks = checksFor(signal);
    std::array<std::uint8_t, BUFFER_BYTES> buffer{};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fill(g, checks, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double secondsPerFill = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["us_per_fill"] = secondsPerFill / MICROSECOND;
    state.counters["budget_fraction"] = secondsPerFill / BUFFER_SECONDS;
}

BENCHMARK_CAPTURE(fillSignal, noise, Signal::Noise, FillBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fillSignal, sine_1050, Signal::Sine1050, FillBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fillSignal, sine_1050_antiphase, Signal::Sine1050Antiphase, FillBuffer)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fillSignal, square_441, Signal::Square441, FillBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fillSignal, imd_60_7000, Signal::Imd60_7000, FillBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fillSignal, imd_5000_6000, Signal::Imd5000_6000, FillBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fillSignal, imd_8000_9000, Signal::Imd8000_9000, FillBuffer)->Unit(benchmark::kMicrosecond);
// The literal rule, extended sine for every sample, for comparison.
BENCHMARK_CAPTURE(fillSignal, reference_imd_8000_9000, Signal::Imd8000_9000, FillBufferReference)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
