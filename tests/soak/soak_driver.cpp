// The soak of .ci/soak.sh: the program's stream plays to the null sink of
// the server in PULSE_SERVER, in real time, for --seconds, stepping through
// all seven signals (one every --switch-every seconds), while the sink's
// monitor is recorded. Then every recorded frame is checked against the
// synthesis run through the same changes at the same fills, and the
// server's log (--server-log, written at debug level) is searched for the
// underruns of the run.
//
// A gap (silence where a buffer was due) is shown with what was going on
// when that buffer's refill came due: how long its notification waited for
// this thread, how long the refill took, and the longest stall of the
// machine seen meanwhile by a thread that does nothing but sleep. Exit code
// 0 only if nothing was missed; with --allow-machine-stalls, gaps that a
// stall of the machine explains are reported but allowed. Lost, repeated or
// differing frames are never allowed: no stall makes those.
//
// Thread contract: this thread plays the UI thread; the backend's thread
// only posts, the recorder and the stall monitor keep to themselves.
#include "frame_check.h"
#include "monitor_recorder.h"
#include "stall_monitor.h"
#include "test_server.h"

#include "audio/pulse/backend.h"
#include "audio/stream.h"
#include "synth/synth.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace sonivex;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using audio::testing::EXPLAINING_STALL;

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
// One buffer's playing time, the time a refill has.
constexpr auto BUFFER_TIME = std::chrono::microseconds(1'000'000 * synth::FRAMES_PER_BUFFER / synth::SAMPLE_RATE_HZ);

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The stream's window for the soak: notifications queued with the moment
// they were posted, so the wait before each is handled can be told apart
// from the time its handling takes.
class SoakHost final : public audio::StreamHost, public audio::CallbackWindow {
public:
    struct Posted {
        audio::Message message;
        Clock::time_point at;
    };

    void postMessage(const audio::Message& m) override
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({m, Clock::now()});
        }
        posted_.notify_one();
    }

    std::optional<Posted> waitPop(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
        if (queue_.empty())
            return std::nullopt;
        Posted p = queue_.front();
        queue_.pop_front();
        return p;
    }

    void testOnChanged(bool) override {}
    void streamFailed(audio::StreamFailure failure) override { failures.push_back(failure); }
    void fillBuffer(std::uint8_t* buffer) override
    {
        synth::FillBuffer(generator, synth::checksFor(signal), buffer);
        ++fills;
    }
    audio::CallbackWindow* callbackWindow() override { return this; }
    void inheritedDispatch(audio::Message&) override {}

    void select(synth::Signal s)
    {
        synth::select(generator, s);
        signal = s;
    }

    synth::Generator generator;
    synth::Signal signal = synth::Signal::Noise;
    std::size_t fills = 0;
    std::vector<audio::StreamFailure> failures;

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Posted> queue_;
};

// This thread's CPU time and context switches: a handling that takes long
// on the wall clock but little CPU was waiting, for a lock or for a core.
struct ThreadUsage {
    double cpuMs;
    long blocked;   // voluntary switches
    long preempted; // involuntary switches

    static ThreadUsage now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return {t.tv_sec * 1e3 + t.tv_nsec / 1e6, u.ru_nvcsw, u.ru_nivcsw};
    }
};

// One notification's way through this thread.
struct Handling {
    Clock::time_point posted{};
    Clock::time_point taken{};
    Clock::time_point handled{};
    double cpuMs = 0;
    long blocked = 0;
    long preempted = 0;

    Clock::duration wait() const { return taken - posted; }
    Clock::duration took() const { return handled - taken; }
};

struct Options {
    int seconds = 30;
    int switchEverySeconds = 10;
    bool allowMachineStalls = false;
    // PipeWire's graph plays whole cycles of silence now and then for every
    // client alike: counted, not failed, while the stream itself never ran dry.
    bool graphMayDropOut = false;
    std::string serverLog;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (key == "--allow-machine-stalls") {
            o.allowMachineStalls = true;
            continue;
        }
        if (key == "--graph-may-drop-out") {
            o.graphMayDropOut = true;
            continue;
        }
        if (key == "--seconds")
            o.seconds = std::atoi(value);
        else if (key == "--switch-every")
            o.switchEverySeconds = std::atoi(value);
        else if (key == "--server-log")
            o.serverLog = value;
        ++i;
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
std::vector<synth::Frame> synthesized(std::size_t fills, const std::vector<Change>& changes)
{
    synth::Generator g;
    synth::Signal current = synth::Signal::Noise;
    std::vector<std::uint8_t> bytes(fills * synth::BUFFER_BYTES);
    auto next = changes.begin();
    for (std::size_t i = 0; i < fills; ++i) {
        for (; next != changes.end() && next->firstFill == i; ++next) {
            synth::select(g, next->to);
            current = next->to;
        }
        synth::FillBuffer(g, synth::checksFor(current), bytes.data() + i * synth::BUFFER_BYTES);
    }
    return audio::testing::framesOf(bytes);
}

// Says what was going on when the buffer a gap came before was due; true if
// a stall of the machine explains it.
bool explainGap(std::size_t writtenFrame, const std::vector<Handling>& byFill, const audio::testing::StallMonitor& stalls,
                Clock::duration longestRefill)
{
    const std::size_t fill = writtenFrame / synth::FRAMES_PER_BUFFER;
    if (fill >= byFill.size()) {
        std::printf("soak: gap before written frame %zu: no refill on record\n", writtenFrame);
        return false;
    }
    const Handling& h = byFill[fill];
    // From a buffer's time before the notification came to the refill's end.
    const auto stall = stalls.longestWithin(h.posted - BUFFER_TIME, h.handled);
    // A long wait for this thread is the machine's only if no refill of the
    // program's own ever took that long.
    const bool explained =
        stall >= EXPLAINING_STALL || (h.wait() >= EXPLAINING_STALL && longestRefill < EXPLAINING_STALL);
    // Notifications come one buffer's time apart, give or take a server
    // read step: one that came late was held up before this thread (the
    // server or libpulse's thread), one on time after it.
    const double sincePrevious = fill > 0 ? ms(h.posted - byFill[fill - 1].posted) : 0.0;
    std::printf("soak: gap before buffer %zu: its notification came %.1f ms after the one before (a buffer is %.1f ms) "
                "and waited %.1f ms for this thread, the refill took %.2f ms "
                "(%.2f ms CPU, blocked %ld, preempted %ld); longest machine stall then %.1f ms: %s\n",
                fill, sincePrevious, ms(BUFFER_TIME), ms(h.wait()), ms(h.took()), h.cpuMs, h.blocked, h.preempted,
                ms(stall), explained ? "the machine stalled" : "NOT explained by a stall");
    return explained;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    const std::string server = audio::testing::testServerAddress();
    if (server.empty()) {
        std::fprintf(stderr, "PULSE_SERVER must name the server with the null sink\n");
        return 2;
    }

    audio::testing::StallMonitor stalls;
    audio::testing::MonitorRecorder recorder(server, std::string(audio::testing::TEST_SINK_MONITOR));
    if (!recorder.start()) {
        std::fprintf(stderr, "parec did not start or the monitor sends nothing\n");
        return 1;
    }
    audio::PulseWaveBackend backend;
    audio::setWaveBackend(&backend);
    SoakHost host;
    audio::WaveStream stream(host);
    audio::waveOutSetVolume(0, FULL_VOLUME);

    std::vector<Change> changes;
    std::vector<Handling> byFill; // the handling that made each fill
    const std::size_t underrunsBefore = o.serverLog.empty() ? 0 : countUnderruns(o.serverLog);
    stream.noise_OnOff();
    if (stream.hWaveOut == audio::NULL_HWAVEOUT) {
        std::fprintf(stderr, "the stream did not open: failure %d\n",
                     host.failures.empty() ? -1 : static_cast<int>(host.failures.back()));
        return 1;
    }

    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(o.seconds);
    auto nextChange = start + std::chrono::seconds(o.switchEverySeconds);
    int signal = 0;
    Handling longestWait;
    Handling longestHandling;
    for (auto now = start; now < end; now = Clock::now()) {
        if (now >= nextChange) {
            signal = (signal + 1) % synth::SIGNAL_COUNT;
            host.select(static_cast<synth::Signal>(signal));
            changes.push_back({host.fills, static_cast<synth::Signal>(signal)});
            nextChange += std::chrono::seconds(o.switchEverySeconds);
        }
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::min(end, nextChange) - now);
        auto p = host.waitPop(wait);
        if (!p)
            continue;
        Handling h{p->at, Clock::now()};
        const ThreadUsage before = ThreadUsage::now();
        stream.Dispatch(p->message);
        const ThreadUsage after = ThreadUsage::now();
        h.handled = Clock::now();
        h.cpuMs = after.cpuMs - before.cpuMs;
        h.blocked = after.blocked - before.blocked;
        h.preempted = after.preempted - before.preempted;
        byFill.resize(host.fills, h);
        if (h.wait() > longestWait.wait())
            longestWait = h;
        if (h.took() > longestHandling.took())
            longestHandling = h;
    }
    const std::size_t underruns = o.serverLog.empty() ? 0 : countUnderruns(o.serverLog) - underrunsBefore;
    const std::size_t fills = host.fills;
    // What the stream itself was told of running dry, on either server.
    audio::OutputPath path;
    const bool pathKnown = audio::waveOutGetOutputPath(stream.hWaveOut, &path) == audio::MMSYSERR_NOERROR;

    stream.noise_OnOff();
    const auto closeBy = Clock::now() + CLOSE_WITHIN;
    while (stream.hWaveOut != audio::NULL_HWAVEOUT && Clock::now() < closeBy)
        if (auto p = host.waitPop(100ms))
            stream.Dispatch(p->message);
    const bool closed = stream.hWaveOut == audio::NULL_HWAVEOUT;
    std::this_thread::sleep_for(TAIL);
    recorder.stop();
    const std::vector<synth::Frame> recorded = recorder.frames();

    const std::vector<synth::Frame> written = synthesized(fills, changes);
    const audio::testing::FrameCheck c = audio::testing::checkFrames(recorded, written);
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
    if (pathKnown)
        std::printf("soak: stream_underruns=%u\n", path.underruns);
    else
        std::printf("soak: stream_underruns=not known\n");
    const bool onlyGraphDropouts = o.graphMayDropOut && pathKnown && path.underruns == 0 &&
                                   audio::testing::onlyGraphDropouts(c, audio::testing::GRAPH_CYCLE_FRAMES);
    if (o.graphMayDropOut)
        std::printf("soak: graph_dropouts=%zu (%s)\n", onlyGraphDropouts ? c.gaps : 0,
                    onlyGraphDropouts ? "every gap a whole graph cycle, the stream never dry" : "not all gaps are");
    std::printf("soak: boxes=%zu device_closed=%s\n", host.failures.size(), closed ? "yes" : "no");
    std::printf("soak: longest_wait_for_this_thread_ms=%.1f longest_refill_ms=%.2f (%.2f ms CPU, blocked %ld, "
                "preempted %ld)\n",
                ms(longestWait.wait()), ms(longestHandling.took()), longestHandling.cpuMs, longestHandling.blocked,
                longestHandling.preempted);
    std::printf("soak: machine_stalls longest_ms=%.1f over_%lld_ms=%zu\n", ms(stalls.longest()),
                static_cast<long long>(EXPLAINING_STALL.count()), stalls.countLongerThan(EXPLAINING_STALL));
    for (const std::string& n : c.notes)
        std::printf("soak: %s\n", n.c_str());
    std::size_t unexplained = 0;
    for (std::size_t at : c.gapsAt)
        unexplained += explainGap(at, byFill, stalls, longestHandling.took()) ? 0 : 1;

    const bool framesRight = c.aligned && c.lostFrames == 0 && c.repeatedFrames == 0 && c.differing == 0 &&
                             !c.lostTrack && unheard <= UNHEARD_AT_STOP;
    const bool noGaps = c.gaps == 0 && underruns == 0;
    const bool gapsAllowed = o.allowMachineStalls && unexplained == 0 && underruns <= c.gaps;
    const bool ok = ((framesRight && (noGaps || gapsAllowed)) || onlyGraphDropouts) && host.failures.empty() && closed;
    std::printf("soak: %s\n", !ok                ? "FAIL"
                              : noGaps           ? "PASS"
                              : onlyGraphDropouts ? "PASS, every gap a dropout of the graph"
                                                  : "PASS, every gap a stall of the machine");
    return ok ? 0 : 1;
}
