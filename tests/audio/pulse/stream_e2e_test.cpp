// The stream on a real PulseAudio server with a null sink, recorded from the
// sink's monitor: what the server played must be what the program wrote,
// frame for frame. Nothing may be lost, repeated or changed; a gap of
// silence passes only where the machine itself was measured to stall while
// that buffer was due (a virtual machine's host can hold every thread for
// over a tenth of a second, longer than a refill may take). Each test runs a server of its own, so nothing else plays
// into the recording; they run where the test run provides a test server
// (testServerAvailable).
#include "backend_inspector.h"
#include "frame_check.h"
#include "live_run.h"
#include "server_waits.h"
#include "stall_monitor.h"
#include "test_server.h"

#include <gtest/gtest.h>

namespace sonivex::audio::testing {
namespace {

using namespace std::chrono_literals;
using synth::Signal;

constexpr auto PER_SIGNAL = 1500ms;
// The close's notification is an answer of the server.
constexpr auto CLOSE_WITHIN = ANSWER;
constexpr double SAMPLE_RATE = synth::SAMPLE_RATE_HZ;
constexpr double BYTES_PER_MS = SAMPLE_RATE * synth::BYTES_PER_FRAME / 1000.0;
// Two buffers are queued when a change is clicked; the new signal comes after them.
constexpr double TWO_BUFFERS_MS = 2 * synth::BUFFER_BYTES / BYTES_PER_MS;
constexpr auto BUFFER_TIME = std::chrono::microseconds(1'000'000 * synth::FRAMES_PER_BUFFER / synth::SAMPLE_RATE_HZ);
// Room for the test thread and the server to be scheduled.
constexpr double SCHEDULING_MS = 20.0;

// What the server adds to the two buffers: it reports its reading once per
// minimum request, so a buffer comes back up to that much before its last
// frame is read; and the monitor delivers what was played within its
// capture latency.
double serverLatencyMs(const pa_buffer_attr& granted)
{
    return granted.minreq / BYTES_PER_MS + MonitorRecorder::CAPTURE_LATENCY_MS + SCHEDULING_MS;
}

class StreamOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testServerAvailable())
            GTEST_SKIP() << "no test server: run under tests/servers/with-test-server.sh";
        if (!privateServerInstallable())
            GTEST_SKIP() << "no pulseaudio program here for a server of the test's own";
        ASSERT_TRUE(server.start()) << "the private PulseAudio server did not start";
        recorder = std::make_unique<MonitorRecorder>(server.address(), std::string(TEST_SINK_MONITOR));
        ASSERT_TRUE(recorder->start()) << "parec did not start or the monitor sends nothing";
        run = std::make_unique<LiveRun>(PulseWaveBackend::Options{.server = server.address()});
    }

    // Stops the stream and waits until it has given the device back.
    void stopAndRelease()
    {
        const HWAVEOUT h = run->stream.hWaveOut;
        run->stream.noise_OnOff();
        const bool released = run->pumpUntil(LiveRun::Clock::now() + CLOSE_WITHIN, [&] {
            return run->stream.hWaveOut == NULL_HWAVEOUT;
        });
        EXPECT_TRUE(released) << "the device was not closed after the stop";
        EXPECT_EQ(run->heap.held(), 0u) << "blocks still held after MM_WOM_CLOSE";
        EXPECT_EQ(run->heap.badReleases(), 0u);
        EXPECT_FALSE(testing::sinkInputIndex(run->backend, h).has_value()) << "the server still has the stream";
    }

    StallMonitor stalls;
    PrivateServer server;
    std::unique_ptr<MonitorRecorder> recorder;
    std::unique_ptr<LiveRun> run;
};

TEST_F(StreamOnServer, PlaysEverySignalFrameForFrameAndSwitchesOnABufferBoundary)
{
    constexpr Signal order[] = {Signal::Sine1050,     Signal::Sine1050Antiphase, Signal::Square441,
                                Signal::Imd60_7000,   Signal::Imd5000_6000,      Signal::Imd8000_9000,
                                Signal::Noise};
    waveOutSetVolume(0, FULL_VOLUME);
    run->stream.noise_OnOff(); // noise first: its first frame is never silent
    ASSERT_NE(run->stream.hWaveOut, NULL_HWAVEOUT) << "the server refused the open";
    const auto granted = testing::grantedBufferAttr(run->backend, run->stream.hWaveOut);
    ASSERT_TRUE(granted.has_value());
    run->pumpFor(PER_SIGNAL);
    for (Signal s : order) {
        run->click(s);
        run->pumpFor(PER_SIGNAL);
    }
    EXPECT_TRUE(run->host.failures.empty());
    stopAndRelease();
    EXPECT_TRUE(recorder->waitForQuietAfterSound());
    recorder->stop();

    const auto written = run->writtenFills();
    ASSERT_EQ(written, run->expectedFills())
        << "each change must start a whole buffer: the first fill after its click, phases restarted";

    const FrameCheck c = checkFrames(recorder->frames(), framesOf(written));
    ASSERT_TRUE(c.aligned) << "nothing was heard";
    std::string departures;
    for (const std::string& note : c.notes)
        departures += "\n  " + note;
    EXPECT_EQ(c.lostFrames + c.repeatedFrames + c.differing, 0u)
        << "the recording departs from what was written: " << c.lostFrames << " frames lost, " << c.repeatedFrames
        << " repeated, " << c.differing << " differ" << departures;
    EXPECT_FALSE(c.lostTrack) << departures;
    EXPECT_GE(c.compared / SAMPLE_RATE, 10.0) << "compared less than ten seconds";
    // A gap (silence, then the frames go on where they stopped) is the
    // program's unless the machine stalled while its buffer was due.
    for (const std::size_t at : c.gapsAt) {
        const std::size_t fill = at / synth::FRAMES_PER_BUFFER;
        ASSERT_LT(fill, run->fillTimes.size());
        const auto due = run->fillTimes[fill] - 2 * BUFFER_TIME;
        const auto stall = stalls.longestWithin(due, run->fillTimes[fill]);
        const double idle = stalls.idleShareWithin(due, run->fillTimes[fill]);
        EXPECT_TRUE(stall >= EXPLAINING_STALL || idle < SATURATED_IDLE_SHARE)
            << "a gap before buffer " << fill << " that no stall of the machine explains: it was filled "
            << run->fillLatenessMs(fill) << " ms later than usual, the longest stall then was "
            << std::chrono::duration<double, std::milli>(stall).count() << " ms, and " << idle * 100.0
            << " % of the processors' time was idle" << departures;
    }

    const auto timings = changeTimings(*run, *recorder, c.offset);
    ASSERT_EQ(timings.size(), std::size(order)) << "a change was not found in the recording";
    const double bound = TWO_BUFFERS_MS + serverLatencyMs(*granted);
    for (std::size_t i = 0; i < timings.size(); ++i) {
        const auto stall = stalls.longestWithin(timings[i].clicked, timings[i].heard);
        const double idle = stalls.idleShareWithin(timings[i].clicked, timings[i].heard);
        if (stall >= EXPLAINING_STALL || idle < SATURATED_IDLE_SHARE)
            continue; // a stalled or saturated machine's latency says nothing of the program's
        EXPECT_LE(timings[i].clickToHeardMs(), bound)
            << "change " << i << ": " << timings[i].clickToFillMs << " ms to its refill, then "
            << timings[i].fillToHeardMs << " ms to the monitor";
    }
    const auto latencies = clickToHeardMs(timings);
    RecordProperty("click_to_heard_median_ms", std::to_string(median(latencies)));
    RecordProperty("click_to_heard_max_ms", std::to_string(*std::max_element(latencies.begin(), latencies.end())));
    RecordProperty("click_to_heard_bound_ms", std::to_string(bound));
    RecordProperty("frames_compared", std::to_string(c.compared));
    RecordProperty("gaps_from_machine_stalls", std::to_string(c.gaps));
    RecordProperty("worst_fill_lateness_ms", std::to_string(run->worstFillLatenessMs()));
}

TEST_F(StreamOnServer, StartsAgainAfterAStop)
{
    waveOutSetVolume(0, FULL_VOLUME);
    for (int round = 0; round < 2; ++round) {
        run->stream.noise_OnOff();
        ASSERT_NE(run->stream.hWaveOut, NULL_HWAVEOUT);
        run->pumpFor(500ms);
        stopAndRelease();
    }
    EXPECT_EQ(run->heap.requests().size(), 8u);
    EXPECT_TRUE(run->host.failures.empty());
}

} // namespace
} // namespace sonivex::audio::testing
