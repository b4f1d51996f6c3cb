// Drives the stream on the PulseAudio server for bench/stream.sh and
// prints what it measured:
//   1. the heaviest signal (IMD 8/9 kHz) for --seconds, nothing else running
//      in the process: CPU time over wall time;
//   2. --switches signal changes clicked at spread-out moments of the buffer
//      cycle, recorded from the null sink's monitor: click-to-heard latency,
//      and the recording checked frame for frame.
// Needs a server that tests/servers/with-test-server.sh starts.
#include "frame_check.h"
#include "live_run.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace sonivex::audio;
using namespace sonivex::audio::testing;
using namespace std::chrono_literals;
using sonivex::synth::Signal;

namespace {

constexpr Signal HEAVIEST = Signal::Imd8000_9000;
constexpr Signal OTHER = Signal::Imd5000_6000;
constexpr auto SWITCH_EVERY = 700ms;
// Added to each wait in turn so the clicks fall all over one buffer's 92.9 ms.
constexpr int JITTER_STEP_MS = 37;
constexpr int BUFFER_MS = 93;
constexpr auto SETTLE = 300ms;
constexpr auto CLOSE_WITHIN = 2s;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The share of one core that filling the buffers alone takes at the stream's
// pace, so the rest can be put down to the wave layer and the server client.
double synthesisPercent()
{
    constexpr int FILLS = 2'000;
    sonivex::synth::Generator g;
    sonivex::synth::select(g, HEAVIEST);
    std::vector<std::uint8_t> buffer(sonivex::synth::BUFFER_BYTES);
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < FILLS; ++i)
        sonivex::synth::FillBuffer(g, sonivex::synth::checksFor(HEAVIEST), buffer.data());
    const double perFill = (cpuSeconds() - cpu0) / FILLS;
    const double fillsPerSecond = double(sonivex::synth::SAMPLE_RATE_HZ) / sonivex::synth::FRAMES_PER_BUFFER;
    return 100.0 * perFill * fillsPerSecond;
}

// The heaviest signal at full volume; false if the server refused the open.
bool start(LiveRun& run)
{
    run.host.selectSignal(HEAVIEST);
    waveOutSetVolume(0, FULL_VOLUME);
    run.stream.noise_OnOff();
    if (run.stream.hWaveOut != NULL_HWAVEOUT)
        return true;
    std::fprintf(stderr, "the server refused the open\n");
    return false;
}

bool stop(LiveRun& run)
{
    run.stream.noise_OnOff();
    return run.pumpUntil(LiveRun::Clock::now() + CLOSE_WITHIN, [&] { return run.stream.hWaveOut == NULL_HWAVEOUT; });
}

int measureCpu(int seconds)
{
    LiveRun run;
    run.host.keepFills = false;
    if (!start(run))
        return 1;
    run.pumpFor(SETTLE); // past the open and the first fills
    const double cpu0 = cpuSeconds();
    const double ui0 = threadCpuSeconds();
    const auto wall0 = LiveRun::Clock::now();
    const std::size_t fills0 = run.host.fillCount;
    run.pumpFor(std::chrono::seconds(seconds));
    const double cpu = cpuSeconds() - cpu0;
    const double ui = threadCpuSeconds() - ui0;
    const double wall = std::chrono::duration<double>(LiveRun::Clock::now() - wall0).count();
    const std::size_t fills = run.host.fillCount - fills0;
    if (!stop(run))
        std::fprintf(stderr, "the device did not close\n");
    std::printf("cpu: signal=imd-8000-9000 wall_s=%.2f cpu_s=%.3f cpu_percent_of_one_core=%.3f buffers=%zu\n", wall,
                cpu, 100.0 * cpu / wall, fills);
    std::printf("cpu: of which ui_thread_percent_of_one_core=%.3f (stream, refills, notifications), "
                "synthesis alone %.3f\n",
                100.0 * ui / wall, synthesisPercent());
    return 0;
}

int measureLatency(int switches)
{
    MonitorRecorder recorder{"", std::string(TEST_SINK_MONITOR)};
    if (!recorder.start()) {
        std::fprintf(stderr, "parec did not start or the monitor sends nothing\n");
        return 1;
    }
    LiveRun run;
    if (!start(run))
        return 1;
    run.pumpFor(SWITCH_EVERY);
    for (int i = 0; i < switches; ++i) {
        run.click(i % 2 ? HEAVIEST : OTHER);
        run.pumpFor(SWITCH_EVERY + std::chrono::milliseconds(i * JITTER_STEP_MS % BUFFER_MS));
    }
    const bool closed = stop(run);
    std::this_thread::sleep_for(SETTLE);
    recorder.stop();

    // Run from the start of the recording, the first signal included.
    const std::vector<std::uint8_t> written = run.writtenFills();
    const FrameCheck c = checkFrames(recorder.frames(), framesOf(written));
    if (!c.aligned) {
        std::fprintf(stderr, "nothing was heard\n");
        return 1;
    }
    const auto timings = changeTimings(run, recorder, c.offset);
    const auto ms = clickToHeardMs(timings);
    std::vector<double> toFill, fillToHeard;
    for (const auto& t : timings) {
        toFill.push_back(t.clickToFillMs);
        fillToHeard.push_back(t.fillToHeardMs);
    }
    const double lo = ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
    const double hi = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    std::printf("latency: switches=%zu click_to_heard_ms median=%.1f min=%.1f max=%.1f\n", ms.size(), median(ms), lo,
                hi);
    std::printf("latency: of which click_to_refill_ms median=%.1f refill_to_heard_ms median=%.1f max=%.1f\n",
                median(toFill), median(fillToHeard),
                fillToHeard.empty() ? 0 : *std::max_element(fillToHeard.begin(), fillToHeard.end()));
    std::printf("check: frames_compared=%zu gaps=%zu lost=%zu repeated=%zu differing=%zu device_closed=%s\n",
                c.compared, c.gaps, c.lostFrames, c.repeatedFrames, c.differing, closed ? "yes" : "no");
    for (const std::string& note : c.notes)
        std::printf("check: %s\n", note.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    int switches = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--switches") == 0)
            switches = std::atoi(argv[i + 1]);
    }
    if (const int rc = measureCpu(seconds))
        return rc;
    return measureLatency(switches);
}
