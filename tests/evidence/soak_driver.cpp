// The soak of tools/soak.sh: the program's stream plays to the null sink of
// the server in PULSE_SERVER, in real time, for --seconds, stepping through
// all seven signals (one every --switch-every seconds), while the sink's
// monitor is recorded. Then every recorded frame is checked against the
// synthesis run through the same changes at the same fills, and the
// server's log (--server-log, written at debug level) is searched for the
// underruns of the run. Exit code 0 only if nothing was missed.
//
// Thread contract: this thread plays the UI thread; the backend and the
// recorder have threads of their own.
#include "frame_check.h"
#include "pulse_test_support.h"
#include "recording_host.h"

#include "audio/pulse_backend.h"
#include "audio/stream.h"
#include "synth/synth.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace sonivex;
using namespace std::chrono_literals;
using audio::testing::RecordingHost;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t FULL_VOLUME = 0xFFFF'FFFF; // samples pass unscaled
constexpr auto CLOSE_WITHIN = 2s;
// The monitor hears the last frames a little after they are played.
constexpr auto TAIL = 500ms;
// The stop's reset drops what was still queued: at most this much of the
// written stream goes unheard at the end.
constexpr std::size_t UNHEARD_AT_STOP = 3 * synth::FRAMES_PER_BUFFER;
// How the server logs the moment a stream's buffer runs dry.
constexpr std::string_view UNDERRUN_MARK = "underrun of '";

struct Options {
    int seconds = 30;
    int switchEverySeconds = 10;
    std::string serverLog;
    std::filesystem::path recording = std::filesystem::temp_directory_path() / "sonivex-soak.raw";
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--seconds")
            o.seconds = std::atoi(argv[i + 1]);
        else if (key == "--switch-every")
            o.switchEverySeconds = std::atoi(argv[i + 1]);
        else if (key == "--server-log")
            o.serverLog = argv[i + 1];
        else if (key == "--recording")
            o.recording = argv[i + 1];
    }
    return o;
}

std::size_t countUnderruns(const std::string& log)
{
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t n = 0;
    for (auto at = text.find(UNDERRUN_MARK); at != std::string::npos; at = text.find(UNDERRUN_MARK, at + 1))
        ++n;
    return n;
}

struct Change {
    std::size_t firstFill;
    synth::Signal to;
};

// The frames a fresh generator writes through the same changes at the same fills.
std::vector<evidence::Frame> synthesized(std::size_t fills, const std::vector<Change>& changes)
{
    synth::Generator g;
    synth::Signal current = synth::Signal::Noise;
    std::vector<std::int16_t> samples(fills * synth::FRAMES_PER_BUFFER * synth::CHANNELS);
    auto next = changes.begin();
    for (std::size_t i = 0; i < fills; ++i) {
        for (; next != changes.end() && next->firstFill == i; ++next) {
            synth::select(g, next->to);
            current = next->to;
        }
        synth::FillBuffer(g, synth::checksFor(current),
                          reinterpret_cast<std::uint8_t*>(samples.data() + i * synth::FRAMES_PER_BUFFER * synth::CHANNELS));
    }
    return evidence::framesOf(samples);
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    const char* server = std::getenv("PULSE_SERVER");
    if (server == nullptr) {
        std::fprintf(stderr, "PULSE_SERVER must name the server with the null sink\n");
        return 2;
    }

    audio::testing::MonitorRecorder recorder(server, "nullsink", o.recording);
    audio::PulseWaveBackend backend;
    audio::setWaveBackend(&backend);
    RecordingHost host;
    host.keepFills = false;
    audio::WaveStream stream(host);
    audio::waveOutSetVolume(0, FULL_VOLUME);

    std::vector<Change> changes;
    const std::size_t underrunsBefore = o.serverLog.empty() ? 0 : countUnderruns(o.serverLog);
    stream.noise_OnOff();
    if (stream.hWaveOut == audio::NULL_HWAVEOUT) {
        std::fprintf(stderr, "the stream did not open: %s\n", host.boxes.empty() ? "?" : host.boxes.back().c_str());
        return 1;
    }

    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(o.seconds);
    auto nextChange = start + std::chrono::seconds(o.switchEverySeconds);
    int signal = 0;
    Clock::time_point lastDone{};
    Clock::duration longestBetweenDones{};
    Clock::duration longestHandling{};
    for (auto now = start; now < end; now = Clock::now()) {
        if (now >= nextChange) {
            signal = (signal + 1) % synth::SIGNAL_COUNT;
            host.selectSignal(static_cast<synth::Signal>(signal));
            changes.push_back({host.fillCount, static_cast<synth::Signal>(signal)});
            nextChange += std::chrono::seconds(o.switchEverySeconds);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(end, nextChange) - now);
        auto m = host.window.waitPop(wait);
        if (!m)
            continue;
        const auto handled = Clock::now();
        if (m->msg == audio::MM_WOM_DONE) {
            if (lastDone != Clock::time_point{})
                longestBetweenDones = std::max(longestBetweenDones, handled - lastDone);
            lastDone = handled;
        }
        stream.Dispatch(*m);
        longestHandling = std::max(longestHandling, Clock::now() - handled);
    }
    const std::size_t underruns = o.serverLog.empty() ? 0 : countUnderruns(o.serverLog) - underrunsBefore;
    const std::size_t fills = host.fillCount;

    stream.noise_OnOff();
    const auto closeBy = Clock::now() + CLOSE_WITHIN;
    while (stream.hWaveOut != audio::NULL_HWAVEOUT && Clock::now() < closeBy)
        if (auto m = host.window.waitPop(100ms))
            stream.Dispatch(*m);
    const bool closed = stream.hWaveOut == audio::NULL_HWAVEOUT;
    std::this_thread::sleep_for(TAIL);
    const std::vector<evidence::Frame> recorded = evidence::framesOf(recorder.stop());
    std::filesystem::remove(o.recording);

    const std::vector<evidence::Frame> written = synthesized(fills, changes);
    const evidence::FrameCheck c = evidence::checkFrames(recorded, written);
    const std::size_t unheard = written.size() - std::min(written.size(), c.writtenReached);

    std::printf("soak: seconds=%d signals_changed=%zu buffers_written=%zu frames_written=%zu\n", o.seconds,
                changes.size(), fills, written.size());
    std::printf("soak: frames_recorded=%zu frames_checked=%zu frames_unheard_at_stop=%zu\n", recorded.size(),
                c.compared, unheard);
    std::printf("soak: gaps=%zu silent_frames=%zu lost_frames=%zu repeated_frames=%zu differing_frames=%zu\n", c.gaps,
                c.silentFrames, c.lostFrames, c.repeatedFrames, c.differing);
    if (o.serverLog.empty())
        std::printf("soak: server_underruns=not counted (no --server-log)\n");
    else
        std::printf("soak: server_underruns=%zu\n", underruns);
    std::printf("soak: longest_between_buffers_ms=%.1f longest_handling_ms=%.2f boxes=%zu device_closed=%s\n",
                ms(longestBetweenDones), ms(longestHandling), host.boxes.size(), closed ? "yes" : "no");
    for (const std::string& n : c.notes)
        std::printf("soak: %s\n", n.c_str());

    const bool ok = c.clean() && unheard <= UNHEARD_AT_STOP && underruns == 0 && host.boxes.empty() && closed;
    std::printf("soak: %s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
