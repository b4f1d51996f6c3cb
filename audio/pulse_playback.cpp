/*
 * Plays queued wave headers on one server stream and hands each back to the window once the read
 * position, plus a lead, has passed its end. Data requests and timing replies each yield a read
 * position and pass it to handBackPlayed, which then re-arms a watchdog for the oldest header
 * left. The watchdog asks for timing when requests stay away. connect must succeed before write
 * takes anything; when the server ends the stream, playing_ drops and the queue is handed back.
 */
#include "audio/pulse_playback.h"

#include "audio/pulse_mapping.h"
#include "audio/wave_contract.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace sonivex::audio {

namespace {

// A timer waits this long past the moment the oldest header should have been
// read before asking the server where it is; the data requests normally
// report it first, and the timer only matters when they stop coming (the
// server asks for nothing less than its minimum request).
constexpr pa_usec_t WATCHDOG_SLACK_USEC = 60 * PA_USEC_PER_MSEC;
// Then it asks again at this pace until every header is back.
constexpr pa_usec_t WATCHDOG_POLL_USEC = 20 * PA_USEC_PER_MSEC;

// An explicit volume and mute state at connect keep the server from
// restoring what it remembers for this application.
constexpr auto CONNECT_FLAGS =
    static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED | PA_STREAM_RELATIVE_VOLUME);

ProplistPtr streamProperties()
{
    ProplistPtr p(pa_proplist_new());
    pa_proplist_sets(p.get(), PA_PROP_MEDIA_NAME, PULSE_CLIENT_NAME.data());
    pa_proplist_sets(p.get(), PA_PROP_MEDIA_ROLE, PULSE_MEDIA_ROLE.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ICON_NAME, PULSE_ICON_NAME.data());
    return p;
}

} // namespace

// The timer starts empty but already carries its deleter, since freeing a time event needs the
// main loop's api.
PulseStream::PulseStream(PulseConnection& connection, CallbackWindow& window, const pa_sample_spec& sampleFormat)
    : connection_(connection), window_(window), sampleFormat_(sampleFormat),
      watchdog_(nullptr, TimeEventDeleter{connection.api()})
{
}

MMRESULT PulseStream::connect(const std::string& sink, std::uint32_t volume)
{
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    const ProplistPtr props = streamProperties();
    stream_.reset(pa_stream_new_with_proplist(connection_.context(), PULSE_CLIENT_NAME.data(), &sampleFormat_, &map,
                                              props.get()));
    if (!stream_)
        return MMSYSERR_NOMEM;
    pa_stream* s = stream_.get();
    // Both callbacks go in before the connect call: waitFor below depends on onState waking it,
    // and a state change could otherwise pass unseen.
    pa_stream_set_state_callback(s, onState, this);
    pa_stream_set_write_callback(s, onRequest, this);

    const pa_buffer_attr attr = requestedBufferAttr();
    const pa_cvolume cv = streamVolume(volume);
    // A null device name leaves the choice of sink to the server.
    if (pa_stream_connect_playback(s, sink.empty() ? nullptr : sink.c_str(), &attr, CONNECT_FLAGS, &cv, nullptr) < 0)
        return MMSYSERR_ERROR;
    connection_.waitFor([s] { return pa_stream_get_state(s) != PA_STREAM_CREATING; });
    if (pa_stream_get_state(s) != PA_STREAM_READY)
        return MMSYSERR_NODRIVER;
    // Set only once the stream is ready, so requests during the connect are ignored and a failed
    // connect hands nothing back.
    playing_ = true;
    // Taken from what the server granted, which may differ from what was asked.
    minRequest_ = pa_stream_get_buffer_attr(s)->minreq;
    return MMSYSERR_NOERROR;
}

MMRESULT PulseStream::write(WaveHdr& hdr)
{
    if (!playing_)
        return MMSYSERR_NODRIVER;
    // With no free callback the server library copies the samples. A zero-length header skips the
    // write but is still queued, so it comes back in its turn.
    if (hdr.dwBufferLength > 0 &&
        pa_stream_write(stream_.get(), hdr.lpData, hdr.dwBufferLength, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return MMSYSERR_ERROR;
    // Marked and queued only after the data was accepted; a refused header stays the caller's and
    // gets no done notification.
    markQueued(hdr);
    queue_.push(&hdr, hdr.dwBufferLength);
    handBackPlayed(readPosition_); // an empty buffer is done at once
    return MMSYSERR_NOERROR;
}

void PulseStream::reset()
{
    // The flush is sent without waiting for its reply. handBackAll then moves readPosition_ up to
    // the total written, and later writes count on from there.
    if (playing_)
        OperationPtr(pa_stream_flush(stream_.get(), nullptr, nullptr));
    handBackAll();
}

void PulseStream::applyVolume(std::uint32_t volume)
{
    if (!playing_)
        return;
    const pa_cvolume cv = streamVolume(volume);
    pa_stream* s = stream_.get();
    OperationPtr(pa_context_set_sink_input_volume(pa_stream_get_context(s), pa_stream_get_index(s), &cv, nullptr,
                                                  nullptr));
}

std::optional<pa_buffer_attr> PulseStream::grantedBufferAttr() const
{
    if (!playing_)
        return std::nullopt;
    return *pa_stream_get_buffer_attr(stream_.get());
}

std::optional<std::uint32_t> PulseStream::sinkInputIndex() const
{
    if (!playing_)
        return std::nullopt;
    return pa_stream_get_index(stream_.get());
}

void PulseStream::handBackPlayed(std::uint64_t readPosition)
{
    // Reports can arrive out of order: after 8192, a late 4096 leaves the position at 8192.
    readPosition_ = std::max(readPosition_, readPosition);
    const std::uint64_t lead = doneLead(minRequest_, largestStep_);
    for (WaveHdr* hdr : queue_.playedUpTo(readPosition_ + lead))
        notifyDone(window_, handle_, *hdr);
    armWatchdog();
}

void PulseStream::handBackAll()
{
    // The total written lies at or past the end of every queued header.
    handBackPlayed(queue_.written());
}

void PulseStream::armWatchdog()
{
    const auto headEnd = queue_.headEnd();
    if (!playing_ || !headEnd) {
        watchdog_.reset();
        return;
    }
    const std::uint64_t handBackFrom = readPosition_ + doneLead(minRequest_, largestStep_);
    // The min keeps the unsigned difference from wrapping when the header is already due. With the
    // head ending at 16384 and handBackFrom at 12288, 4096 bytes remain; at 176,400 bytes a second
    // that is about 23 ms, so the timer fires in about 83 ms.
    const std::uint64_t bytesToGo = *headEnd - std::min(*headEnd, handBackFrom);
    const pa_usec_t due = pa_rtclock_now() + pa_bytes_to_usec(bytesToGo, &sampleFormat_) + WATCHDOG_SLACK_USEC;
    pa_context* c = pa_stream_get_context(stream_.get());
    if (watchdog_)
        pa_context_rttime_restart(c, watchdog_.get(), due);
    else
        watchdog_.reset(pa_context_rttime_new(c, due, onWatchdog, this));
}

void PulseStream::queryTiming()
{
    // One query at a time; onTimingInfo clears the flag, whether or not the query succeeded.
    if (timingInFlight_ || !playing_)
        return;
    timing_.reset(pa_stream_update_timing_info(stream_.get(), onTimingInfo, this));
    // If no operation could be started the flag stays clear, and the next poll tries again.
    timingInFlight_ = timing_ != nullptr;
}

void PulseStream::onState(pa_stream* s, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    const pa_stream_state_t st = pa_stream_get_state(s);
    if ((st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) && stream.playing_) {
        // Cleared before the hand-back, so that armWatchdog drops the timer instead of setting a
        // new one for a dead stream.
        stream.playing_ = false;
        stream.handBackAll();
    }
    stream.connection_.wake();
}

void PulseStream::onRequest(pa_stream* s, std::size_t writable, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    if (!stream.playing_)
        return;
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
    const std::uint64_t position = readPositionAtRequest(stream.queue_.written(), writable, attr->tlength);
    // The comparison also guards the unsigned subtraction. A move from 4096 to 12288 records a
    // step of 8192, which can change the lead used for later hand-backs.
    if (position > stream.readPosition_)
        stream.largestStep_ = std::max(stream.largestStep_, position - stream.readPosition_);
    stream.handBackPlayed(position);
}

void PulseStream::onWatchdog(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    stream.queryTiming();
    // The reply comes later, so polling goes on until handBackPlayed moves the timer or drops it.
    pa_context_rttime_restart(pa_stream_get_context(stream.stream_.get()), e, pa_rtclock_now() + WATCHDOG_POLL_USEC);
}

void PulseStream::onTimingInfo(pa_stream* s, int success, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    stream.timingInFlight_ = false;
    const pa_timing_info* ti = pa_stream_get_timing_info(s);
    // An unusable reply changes nothing; the watchdog is still polling and will ask again.
    if (!success || !stream.playing_ || ti == nullptr || ti->read_index_corrupt || ti->write_index_corrupt)
        return;
    const std::uint64_t written = stream.queue_.written();
    // Only the distance between the indexes is used. With 50000 written, a write index of 50000
    // and a read index of 42000, 8000 bytes are still in the server and the position is 42000.
    // After an underrun the read index can pass the write index; the difference then counts as 0
    // and everything written as played.
    const auto inServer = static_cast<std::uint64_t>(std::max<std::int64_t>(0, ti->write_index - ti->read_index));
    stream.handBackPlayed(written - std::min(written, inServer));
}

} // namespace sonivex::audio
