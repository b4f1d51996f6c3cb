/*
 * Plays wave-output headers through one libpulse stream for each open handle. write copies the
 * data into the stream and queues the header; requests, timing answers, reset and a failed stream
 * all lead to handBackPlayed, which moves the read position forward, posts the finished headers
 * and sets the watchdog anew. ensureContext connects on demand, and calls that need an answer
 * sleep in waitFor until a callback wakes them. All of this state is shared with libpulse's thread
 * under the main-loop lock.
 */
#include "audio/pulse_backend.h"

#include "audio/pulse_mapping.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace sonivex::audio {

namespace {

// Only device 0 has a volume: this program's own stream volume.
constexpr std::uint32_t VOLUME_DEVICES = 1;

// A timer waits this long past the moment the oldest header should have been
// read before asking the server where it is; the data requests normally
// report it first, and the timer only matters when they stop coming (the
// server asks for nothing less than its minimum request).
constexpr pa_usec_t WATCHDOG_SLACK_USEC = 60 * PA_USEC_PER_MSEC;
// Then it asks again at this pace until every header is back.
constexpr pa_usec_t WATCHDOG_POLL_USEC = 20 * PA_USEC_PER_MSEC;

struct ProplistDeleter {
    void operator()(pa_proplist* p) const { pa_proplist_free(p); }
};
using ProplistPtr = std::unique_ptr<pa_proplist, ProplistDeleter>;

ProplistPtr clientProperties()
{
    ProplistPtr p(pa_proplist_new());
    // These constants view whole literals, so data() ends in the zero byte a C string needs; a
    // view of part of a text would not.
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_NAME, PULSE_CLIENT_NAME.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ICON_NAME, PULSE_ICON_NAME.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ID, PULSE_ICON_NAME.data());
    return p;
}

ProplistPtr streamProperties()
{
    ProplistPtr p(pa_proplist_new());
    pa_proplist_sets(p.get(), PA_PROP_MEDIA_NAME, PULSE_CLIENT_NAME.data());
    pa_proplist_sets(p.get(), PA_PROP_MEDIA_ROLE, PULSE_MEDIA_ROLE.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ICON_NAME, PULSE_ICON_NAME.data());
    return p;
}

bool contextUsable(pa_context* c)
{
    return c != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(c));
}

} // namespace

void MainloopDeleter::operator()(pa_threaded_mainloop* m) const
{
    pa_threaded_mainloop_stop(m);
    pa_threaded_mainloop_free(m);
}

void ContextDeleter::operator()(pa_context* c) const
{
    pa_context_set_state_callback(c, nullptr, nullptr);
    pa_context_disconnect(c);
    pa_context_unref(c);
}

void StreamDeleter::operator()(pa_stream* s) const
{
    // With the callbacks gone first, onStreamState cannot take the disconnect below for a lost
    // server.
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    // Only a stream that is connecting or ready can be disconnected; one that failed or was never
    // connected is just released.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
        pa_stream_disconnect(s);
    pa_stream_unref(s);
}

void OperationDeleter::operator()(pa_operation* o) const
{
    // Its callback must not run once its owner is gone; the request itself
    // has been sent and still takes effect on the server.
    pa_operation_cancel(o);
    pa_operation_unref(o);
}

void TimeEventDeleter::operator()(pa_time_event* e) const
{
    api->time_free(e);
}

// One open handle: its stream and the headers it holds.
struct PulseWaveBackend::Handle {
    // libpulse's callbacks hold this object's address, so it must not move while its stream lives.
    // Members are destroyed in reverse order: the timing query is cancelled and the watchdog freed
    // before the stream goes.
    PulseWaveBackend* owner = nullptr;
    HWAVEOUT id = NULL_HWAVEOUT;
    CallbackWindow* window = nullptr;
    pa_sample_spec sampleFormat{};
    StreamPtr stream;
    PlayQueue queue;
    std::uint64_t readPosition = 0; // how far the server has read, in our byte count
    std::uint64_t largestStep = 0;  // the most the server has read at once
    std::uint32_t minRequest = 0;   // as granted
    bool playing = false;           // false once the stream failed
    TimeEventPtr watchdog;
    OperationPtr timing;
    // Keeps the next poll from replacing, and so cancelling, a query that still waits for its
    // answer.
    bool timingInFlight = false;
};

// Holds the main-loop lock for one scope. If the constructor could not start a loop there is
// nothing to lock, and the volume can still be read and set.
class PulseWaveBackend::Lock {
public:
    explicit Lock(PulseWaveBackend& backend) : mainloop_(backend.mainloop_.get())
    {
        if (mainloop_)
            pa_threaded_mainloop_lock(mainloop_);
    }
    ~Lock()
    {
        if (mainloop_)
            pa_threaded_mainloop_unlock(mainloop_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

PulseWaveBackend::PulseWaveBackend(Options options) : options_(std::move(options))
{
    MainloopPtr mainloop(pa_threaded_mainloop_new());
    if (!mainloop)
        return;
    // Named before it starts: naming a running loop renames the calling
    // thread too, and the program would show up as libpulse's thread.
    pa_threaded_mainloop_set_name(mainloop.get(), PULSE_THREAD_NAME);
    if (pa_threaded_mainloop_start(mainloop.get()) < 0)
        return;
    // Set only once the loop runs, so a null mainloop_ means that no connection is possible:
    // ensureContext fails and getNumDevs gives 0.
    api_ = pa_threaded_mainloop_get_api(mainloop.get());
    mainloop_ = std::move(mainloop);
}

PulseWaveBackend::~PulseWaveBackend()
{
    // With libpulse's thread stopped no callback can run, so the streams and
    // the context can go without the lock.
    if (mainloop_)
        pa_threaded_mainloop_stop(mainloop_.get());
    // Streams go before their context, and both before the loop whose API frees the timers. The
    // loop's deleter stops it again, which does nothing by then.
    handles_.clear();
    context_.reset();
    mainloop_.reset();
}

void PulseWaveBackend::wake()
{
    pa_threaded_mainloop_signal(mainloop_.get(), 0);
}

// The caller must hold the lock: pa_threaded_mainloop_wait gives it up while asleep, which lets
// the callbacks run and change what done looks at. A wake may be meant for something else, so done
// is asked again after each one.
template <class Done>
bool PulseWaveBackend::waitFor(Done done)
{
    if (done())
        return true;
    struct Timer {
        PulseWaveBackend* self;
        bool expired = false;
    } timer{.self = this};
    timeval at{};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, std::chrono::duration_cast<std::chrono::microseconds>(options_.answerTimeout).count());
    // The timer record is on this stack. The event is freed on return, still under the lock, so
    // its callback cannot run once the record is gone.
    TimeEventPtr event(api_->time_new(
                           api_, &at,
                           [](pa_mainloop_api*, pa_time_event*, const timeval*, void* t) {
                               auto* timer = static_cast<Timer*>(t);
                               timer->expired = true;
                               timer->self->wake();
                           },
                           &timer),
                       TimeEventDeleter{api_});
    while (!done() && !timer.expired)
        pa_threaded_mainloop_wait(mainloop_.get());
    // Asked once more, so an answer that arrived together with the timeout still counts.
    return done();
}

void PulseWaveBackend::onContextState(pa_context*, void* self)
{
    static_cast<PulseWaveBackend*>(self)->wake();
}

// Leaves context_ either ready or null, so callers can use it after true without looking at its
// state. A ready context costs no wait, as waitFor tests before it sleeps.
bool PulseWaveBackend::ensureContext()
{
    if (!mainloop_)
        return false;
    // Failure counts as settled too, so a refused connection ends the wait at once instead of
    // after the timeout.
    const auto settled = [this] {
        const pa_context_state_t st = pa_context_get_state(context_.get());
        return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
    };
    if (context_) {
        waitFor(settled);
        if (pa_context_get_state(context_.get()) == PA_CONTEXT_READY)
            return true;
        context_.reset(); // failed or lost: a fresh one below
    }
    const ProplistPtr props = clientProperties();
    context_.reset(pa_context_new_with_proplist(api_, PULSE_CLIENT_NAME.data(), props.get()));
    if (!context_)
        return false;
    pa_context_set_state_callback(context_.get(), onContextState, this);
    // Null makes libpulse pick the user's default server; NOAUTOSPAWN keeps it from starting one
    // when none runs.
    const char* server = options_.server.empty() ? nullptr : options_.server.c_str();
    if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        context_.reset();
        return false;
    }
    if (waitFor(settled) && pa_context_get_state(context_.get()) == PA_CONTEXT_READY)
        return true;
    context_.reset();
    return false;
}

std::optional<std::vector<std::string>> PulseWaveBackend::usableSinks()
{
    struct Query {
        PulseWaveBackend* self;
        std::vector<std::string> names{};
        bool done = false;
        bool failed = false;
    } query{.self = this};
    OperationPtr op(pa_context_get_sink_info_list(
        context_.get(),
        [](pa_context*, const pa_sink_info* info, int eol, void* q) {
            auto* query = static_cast<Query*>(q);
            // libpulse calls this once for each sink with eol 0, then a last time without a sink:
            // positive at the end of the list, negative on an error.
            if (eol != 0) {
                query->failed = eol < 0;
                query->done = true;
                query->self->wake();
            } else if (!isStandInSink(info->name)) {
                query->names.emplace_back(info->name);
            }
        },
        &query));
    if (!op)
        return std::nullopt;
    // A lost context never answers, so it ends the wait too. On a timeout op is destroyed before
    // query, which cancels the callback that would write to it.
    if (!waitFor([&] { return query.done || !contextUsable(context_.get()); }) || query.failed)
        return std::nullopt;
    return query.names;
}

// Gives nothing when the server names no default or does not answer; open then passes a null
// device and leaves the choice to the server.
std::optional<std::string> PulseWaveBackend::defaultSinkName()
{
    struct Query {
        PulseWaveBackend* self;
        std::optional<std::string> name{};
        bool done = false;
    } query{.self = this};
    OperationPtr op(pa_context_get_server_info(
        context_.get(),
        [](pa_context*, const pa_server_info* info, void* q) {
            auto* query = static_cast<Query*>(q);
            if (info != nullptr && info->default_sink_name != nullptr)
                query->name = info->default_sink_name;
            query->done = true;
            query->self->wake();
        },
        &query));
    if (!op || !waitFor([&] { return query.done || !contextUsable(context_.get()); }))
        return std::nullopt;
    return query.name;
}

std::uint32_t PulseWaveBackend::getNumDevs()
{
    Lock lock(*this);
    if (!ensureContext())
        return 0;
    const auto sinks = usableSinks();
    return sinks ? static_cast<std::uint32_t>(sinks->size()) : 0;
}

MMRESULT PulseWaveBackend::getVolume(std::uint32_t deviceId, std::uint32_t* volume)
{
    if (const MMRESULT refused = checkGetVolume(deviceId, VOLUME_DEVICES, volume))
        return refused;
    Lock lock(*this);
    *volume = volume_;
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::setVolume(std::uint32_t deviceId, std::uint32_t volume)
{
    if (const MMRESULT refused = checkSetVolume(deviceId, VOLUME_DEVICES))
        return refused;
    Lock lock(*this);
    // Stored even when nothing is open, as open reads it for each new stream.
    volume_ = volume;
    for (auto& [id, handle] : handles_)
        applyVolume(*handle);
    return MMSYSERR_NOERROR;
}

void PulseWaveBackend::applyVolume(Handle& handle)
{
    if (!handle.playing)
        return;
    const pa_cvolume cv = streamVolume(volume_);
    pa_stream* s = handle.stream.get();
    OperationPtr(pa_context_set_sink_input_volume(pa_stream_get_context(s), pa_stream_get_index(s), &cv,
                                                  nullptr, nullptr));
}

MMRESULT PulseWaveBackend::open(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                                CallbackWindow* window, std::uintptr_t /*instance*/, std::uint32_t flags)
{
    if (const MMRESULT refused = checkOpen(handle, format, window, flags))
        return refused;
    const pa_sample_spec sampleFormat = pulseSampleFormat(*format);

    Lock lock(*this);
    if (!ensureContext())
        return MMSYSERR_NODRIVER;
    std::optional<std::string> sink;
    if (deviceId == WAVE_MAPPER) {
        sink = defaultSinkName();
    } else {
        const auto sinks = usableSinks();
        if (!sinks)
            return MMSYSERR_NODRIVER;
        if (const MMRESULT refused = checkDeviceId(deviceId, static_cast<std::uint32_t>(sinks->size())))
            return refused;
        sink = (*sinks)[deviceId];
    }

    auto opened = std::make_unique<Handle>();
    opened->owner = this;
    opened->window = window;
    opened->sampleFormat = sampleFormat;
    // Gives the empty pointer the API its deleter needs; armWatchdog later puts in only the event.
    opened->watchdog = TimeEventPtr(nullptr, TimeEventDeleter{api_});
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    const ProplistPtr props = streamProperties();
    opened->stream.reset(pa_stream_new_with_proplist(context_.get(), PULSE_CLIENT_NAME.data(), &sampleFormat, &map,
                                                     props.get()));
    if (!opened->stream)
        return MMSYSERR_NOMEM;
    pa_stream* s = opened->stream.get();
    // The callbacks can run once the wait below gives up the lock. As playing is still false they
    // post nothing, so no MM_WOM_DONE can come before MM_WOM_OPEN.
    pa_stream_set_state_callback(s, onStreamState, opened.get());
    pa_stream_set_write_callback(s, onStreamRequest, opened.get());

    // An explicit volume and mute state at connect keep the server from
    // restoring what it remembers for this application.
    const pa_buffer_attr attr = requestedBufferAttr();
    const pa_cvolume cv = streamVolume(volume_);
    const auto streamFlags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED |
                                                            PA_STREAM_RELATIVE_VOLUME);
    if (pa_stream_connect_playback(s, sink ? sink->c_str() : nullptr, &attr, streamFlags, &cv, nullptr) < 0)
        return MMSYSERR_ERROR;
    // A timeout leaves the state at CREATING, which the next test refuses like a failure; the
    // unfinished stream is released with opened.
    waitFor([s] { return pa_stream_get_state(s) != PA_STREAM_CREATING; });
    if (pa_stream_get_state(s) != PA_STREAM_READY)
        return MMSYSERR_NODRIVER;

    opened->playing = true;
    opened->minRequest = pa_stream_get_buffer_attr(s)->minreq;
    Handle& added = *opened;
    added.id = *handle = handles_.add(std::move(opened));
    notifyOpen(*window, added.id);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    // The lock also guards the header's flags, which libpulse's thread changes for queued headers.
    Lock lock(*this);
    if (findHandle(h) == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refused = checkPrepare(hdr, size))
        return refused;
    markPrepared(*hdr);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::unprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    Lock lock(*this);
    if (findHandle(h) == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refused = checkUnprepare(hdr, size))
        return refused;
    markUnprepared(*hdr);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::write(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    Lock lock(*this);
    Handle* found = findHandle(h);
    if (found == nullptr)
        return MMSYSERR_INVALHANDLE;
    Handle& handle = *found;
    if (const MMRESULT refused = checkWrite(hdr, size))
        return refused;
    if (!handle.playing)
        return MMSYSERR_NODRIVER;
    // Without a free callback libpulse copies the data, so only the header must last until it is
    // handed back. A failed write returns before the header is marked or queued.
    if (hdr->dwBufferLength > 0 &&
        pa_stream_write(handle.stream.get(), hdr->lpData, hdr->dwBufferLength, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return MMSYSERR_ERROR;

    markQueued(*hdr);
    handle.queue.push(hdr, hdr->dwBufferLength);
    // This call also arms the watchdog for a header that stays queued.
    handBackPlayed(handle, handle.readPosition); // an empty buffer is done at once
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::reset(HWAVEOUT h)
{
    Lock lock(*this);
    Handle* found = findHandle(h);
    if (found == nullptr)
        return MMSYSERR_INVALHANDLE;
    Handle& handle = *found;
    // The flush discards what the server still holds, and handBackAll counts it as read. The byte
    // count is not set back: with 50000 bytes written, readPosition becomes 50000 and the next
    // header ends beyond it.
    if (handle.playing)
        OperationPtr(pa_stream_flush(handle.stream.get(), nullptr, nullptr));
    handBackAll(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::close(HWAVEOUT h)
{
    Lock lock(*this);
    const Handle* found = findHandle(h);
    if (found == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refused = checkClose(found->queue.size()))
        return refused;
    // Taken before the erase, which destroys the Handle that found points to, along with its
    // stream and timer.
    CallbackWindow& window = *found->window;
    handles_.erase(h);
    notifyClose(window, h);
    return MMSYSERR_NOERROR;
}

PulseWaveBackend::Handle* PulseWaveBackend::findHandle(HWAVEOUT h)
{
    const auto* found = handles_.find(h);
    return found == nullptr ? nullptr : found->get();
}

// Every hand-back goes through here. The position only moves forward, so a lower report cannot set
// it back. With 10000 bytes read, a minimum request of 1764 and a largest step of 4000, the lead
// is 1764 and headers ending by byte 11764 are posted.
void PulseWaveBackend::handBackPlayed(Handle& handle, std::uint64_t readPosition)
{
    handle.readPosition = std::max(handle.readPosition, readPosition);
    const std::uint64_t lead = doneLead(handle.minRequest, handle.largestStep);
    for (WaveHdr* hdr : handle.queue.playedUpTo(handle.readPosition + lead))
        notifyDone(*handle.window, handle.id, *hdr);
    armWatchdog(handle);
}

void PulseWaveBackend::handBackAll(Handle& handle)
{
    handBackPlayed(handle, handle.queue.written());
}

void PulseWaveBackend::armWatchdog(Handle& handle)
{
    const auto headEnd = handle.queue.headEnd();
    if (!handle.playing || !headEnd) {
        handle.watchdog.reset();
        return;
    }
    // Waits for the play time of the bytes still to go, plus the slack. At 44100 Hz in 16-bit
    // stereo, 17640 bytes are 100 ms, so the timer is due after 160 ms. The min keeps the unsigned
    // difference from wrapping.
    const std::uint64_t handBackFrom = handle.readPosition + doneLead(handle.minRequest, handle.largestStep);
    const std::uint64_t bytesToGo = *headEnd - std::min(*headEnd, handBackFrom);
    const pa_usec_t due = pa_rtclock_now() + pa_bytes_to_usec(bytesToGo, &handle.sampleFormat) + WATCHDOG_SLACK_USEC;
    pa_context* c = pa_stream_get_context(handle.stream.get());
    if (handle.watchdog)
        pa_context_rttime_restart(c, handle.watchdog.get(), due);
    else
        handle.watchdog.reset(pa_context_rttime_new(c, due, onWatchdog, &handle));
}

void PulseWaveBackend::queryTiming(Handle& handle)
{
    if (handle.timingInFlight || !handle.playing)
        return;
    handle.timing.reset(pa_stream_update_timing_info(handle.stream.get(), onTimingInfo, &handle));
    // If the query could not be sent the flag stays false, so the next poll tries again.
    handle.timingInFlight = handle.timing != nullptr;
}

void PulseWaveBackend::onStreamState(pa_stream* s, void* h)
{
    auto& handle = *static_cast<Handle*>(h);
    const pa_stream_state_t st = pa_stream_get_state(s);
    if ((st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) && handle.playing) {
        // Cleared first, so that handBackAll frees the watchdog instead of arming it on a dead
        // stream. While open is still waiting, playing is false and only the wake below matters.
        handle.playing = false;
        handle.owner->handBackAll(handle);
    }
    handle.owner->wake();
}

void PulseWaveBackend::onStreamRequest(pa_stream* s, std::size_t writable, void* h)
{
    auto& handle = *static_cast<Handle*>(h);
    if (!handle.playing)
        return;
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
    const std::uint64_t position = readPositionAtRequest(handle.queue.written(), writable, attr->tlength);
    // Measured before handBackPlayed moves readPosition. Until a first step has been seen the lead
    // is 0.
    if (position > handle.readPosition)
        handle.largestStep = std::max(handle.largestStep, position - handle.readPosition);
    handle.owner->handBackPlayed(handle, position);
}

void PulseWaveBackend::onWatchdog(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* h)
{
    auto& handle = *static_cast<Handle*>(h);
    handle.owner->queryTiming(handle);
    // The answer comes later, through onTimingInfo, so the event still exists here. A usable
    // answer replaces this short pace with a time worked out from the oldest header left.
    pa_context_rttime_restart(pa_stream_get_context(handle.stream.get()), e, pa_rtclock_now() + WATCHDOG_POLL_USEC);
}

void PulseWaveBackend::onTimingInfo(pa_stream* s, int success, void* h)
{
    auto& handle = *static_cast<Handle*>(h);
    handle.timingInFlight = false;
    const pa_timing_info* ti = pa_stream_get_timing_info(s);
    // An unusable answer moves nothing, and the watchdog goes on polling while the stream plays.
    if (!success || !handle.playing || ti == nullptr || ti->read_index_corrupt || ti->write_index_corrupt)
        return;
    const std::uint64_t written = handle.queue.written();
    // The distance between the indexes is what the server holds unread: 50000 written and 12000
    // held put its reading at 38000. After an underrun the read index can be ahead, which counts
    // as nothing held.
    const auto inServer = static_cast<std::uint64_t>(std::max<std::int64_t>(0, ti->write_index - ti->read_index));
    handle.owner->handBackPlayed(handle, written - std::min(written, inServer));
}

std::optional<pa_buffer_attr> PulseWaveBackend::grantedBufferAttr(HWAVEOUT h)
{
    Lock lock(*this);
    const Handle* found = findHandle(h);
    if (found == nullptr || !found->playing)
        return std::nullopt;
    // Returned as a copy, because the struct belongs to the stream and could change or go once the
    // lock is released.
    return *pa_stream_get_buffer_attr(found->stream.get());
}

std::optional<std::uint32_t> PulseWaveBackend::sinkInputIndex(HWAVEOUT h)
{
    Lock lock(*this);
    const Handle* found = findHandle(h);
    if (found == nullptr || !found->playing)
        return std::nullopt;
    return pa_stream_get_index(found->stream.get());
}

std::size_t PulseWaveBackend::queuedCount(HWAVEOUT h)
{
    Lock lock(*this);
    const Handle* found = findHandle(h);
    return found == nullptr ? 0 : found->queue.size();
}

} // namespace sonivex::audio
