/*
 * Runs a stream from the calling thread and then works out when its changes were filled and heard.
 * The before-fill hook stamps each fill, and a click stores the number of fills so far, which is
 * the index joining the click to the bytes written. Expected bytes are regenerated from those
 * indexes, while timings look up the written frames in the recording and ask the recorder when
 * they arrived.
 */
#include "live_run.h"

#include "frame_check.h"

#include <algorithm>

namespace sonivex::audio::testing {

// The stream is built on the host and the heap, which the class declares before it, so they exist
// first and are destroyed after it.
LiveRun::LiveRun(PulseWaveBackend::Options options)
    : backend(std::move(options)), stream(host, heap.heap())
{
    setWaveBackend(&backend);
    host.beforeFill = [this](const std::uint8_t*) { fillTimes.push_back(Clock::now()); };
}

LiveRun::~LiveRun()
{
    // This body runs before the members are destroyed, so the pointer to the backend is withdrawn
    // while the backend still exists.
    setWaveBackend(nullptr);
}

bool LiveRun::pumpUntil(Clock::time_point deadline, const std::function<bool()>& done)
{
    for (;;) {
        if (done && done())
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // Rounded up, since 0.4 ms left would otherwise become a wait of zero and the loop would
        // spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (auto m = host.window.waitPop(left))
            stream.Dispatch(*m);
    }
}

void LiveRun::click(synth::Signal s)
{
    host.selectSignal(s);
    // Fills count from zero, so after five fills the change belongs to fill 5. Two clicks between
    // fills share an index.
    switches.push_back({s, Clock::now(), host.fillCount});
}

namespace {

constexpr double BUFFER_MS = 1000.0 * synth::FRAMES_PER_BUFFER / synth::SAMPLE_RATE_HZ;
// The first two fills go out together at the start; the pace counts from the second.
constexpr std::size_t FIRST_REFILL = 2;

std::vector<double> slips(const std::vector<LiveRun::Clock::time_point>& times)
{
    std::vector<double> out;
    for (std::size_t i = FIRST_REFILL; i < times.size(); ++i) {
        const double since = std::chrono::duration<double, std::milli>(times[i] - times[FIRST_REFILL - 1]).count();
        // Fill 4 at a steady pace comes three buffers after fill 1 but has only two subtracted.
        // That constant extra buffer is in each slip, and the callers remove it by subtracting the
        // median.
        out.push_back(since - (i - FIRST_REFILL) * BUFFER_MS);
    }
    return out;
}

} // namespace

double LiveRun::fillLatenessMs(std::size_t index) const
{
    const auto all = slips(fillTimes);
    if (index < FIRST_REFILL || index - FIRST_REFILL >= all.size())
        return 0.0;
    return all[index - FIRST_REFILL] - median(all);
}

double LiveRun::worstFillLatenessMs() const
{
    const auto all = slips(fillTimes);
    return all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()) - median(all);
}

std::vector<std::uint8_t> LiveRun::expectedFills() const
{
    synth::Generator g;
    synth::SignalChecks checked = synth::checksFor(synth::Signal::Noise);
    std::vector<std::uint8_t> out(host.fillCount * BUFFER_BYTES);
    std::size_t next = 0;
    for (std::size_t fill = 0; fill < host.fillCount; ++fill) {
        // Switches are in order of firstFill, because click() appends them as the count grows. All
        // that share a fill are applied to the generator in turn, and the last decides the checks.
        for (; next < switches.size() && switches[next].firstFill == fill; ++next) {
            synth::select(g, switches[next].to);
            checked = synth::checksFor(switches[next].to);
        }
        synth::FillBuffer(g, checked, out.data() + fill * BUFFER_BYTES);
    }
    return out;
}

std::vector<std::uint8_t> LiveRun::writtenFills() const
{
    std::vector<std::uint8_t> out;
    out.reserve(host.fills.size() * BUFFER_BYTES);
    for (const auto& f : host.fills)
        out.insert(out.end(), f.begin(), f.end());
    return out;
}

std::vector<ChangeTiming> changeTimings(const LiveRun& run, const MonitorRecorder& recorder, std::size_t recordedOffset)
{
    // Far enough to find a change behind a gap of a second or so.
    constexpr std::size_t REACH_FRAMES = synth::SAMPLE_RATE_HZ;
    const auto recorded = recorder.frames();
    const auto written = framesOf(run.writtenFills());
    using Ms = std::chrono::duration<double, std::milli>;
    std::vector<ChangeTiming> timings;
    for (const auto& s : run.switches) {
        // A click after the last fill never reached a buffer.
        if (s.firstFill >= run.fillTimes.size())
            continue;
        const std::size_t first = s.firstFill * synth::FRAMES_PER_BUFFER;
        // The first frames of a tone may be silent; a few frames in it is not.
        constexpr std::size_t INTO_BUFFER = 64;
        const auto at = locateFrame(recorded, written, first + INTO_BUFFER, recordedOffset + first + INTO_BUFFER,
                                    REACH_FRAMES);
        if (!at)
            continue;
        const auto heard = recorder.arrivalOf(*at - INTO_BUFFER);
        const auto filled = run.fillTimes[s.firstFill];
        if (heard)
            timings.push_back({s.clicked, *heard, Ms(filled - s.clicked).count(), Ms(*heard - filled).count()});
    }
    return timings;
}

std::vector<double> clickToHeardMs(const std::vector<ChangeTiming>& timings)
{
    std::vector<double> ms;
    for (const auto& t : timings)
        ms.push_back(t.clickToHeardMs());
    return ms;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    // The vector is the function's own copy, so callers keep their order. An even count averages
    // the middle two: 1, 3, 4, 10 gives 3.5.
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace sonivex::audio::testing
