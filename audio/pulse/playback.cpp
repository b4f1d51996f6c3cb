#include "audio/pulse/playback.h"

#include "audio/pulse/mapping.h"
#include "audio/wave_contract.h"

#include <pulse/rtclock.h>

#include <algorithm>

namespace sonivex::audio {

namespace {

// The timer waits this long past the moment the oldest header should have
// been read before asking the server where it is; the data requests
// normally report it first, and the timer only matters when they stop
// coming (the server asks for nothing less than its minimum request).
constexpr pa_usec_t OVERDUE_SLACK_USEC = 60 * PA_USEC_PER_MSEC;
// A server that reads nothing for this long while data waits has lost the
// device. Far above the longest pause between two reads of a well server
// under load, which hides behind the buffer of about 200 ms; far below the
// time a listener takes to wonder why nothing plays.
constexpr pa_usec_t STALL_DEADLINE_USEC = 2 * PA_USEC_PER_SEC;
// The node property that has PipeWire run the graph at a rate while the
// stream plays; PulseAudio ignores it.
constexpr char FORCE_RATE_PROPERTY[] = "node.force-rate";

// An explicit volume and mute state at connect keep PulseAudio from
// restoring what it remembers for this application; PipeWire's pulse server
// ignores the volume given here, so the stream also starts corked and gets
// its volume once it is ready.
constexpr auto CONNECT_FLAGS = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_UNMUTED |
                                                              PA_STREAM_RELATIVE_VOLUME | PA_STREAM_START_CORKED);


ProplistPtr streamProperties(std::uint32_t requestedRateHz)
{
    ProplistPtr p(pa_proplist_new());
    pa_proplist_sets(p.get(), PA_PROP_MEDIA_NAME, PULSE_CLIENT_NAME.data());
    // No media role: servers remember one volume per role, shared by every
    // program of that role.
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ID, PULSE_APPLICATION_ID.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ICON_NAME, PULSE_ICON_NAME.data());
    if (requestedRateHz != 0)
        pa_proplist_sets(p.get(), FORCE_RATE_PROPERTY, std::to_string(requestedRateHz).c_str());
    return p;
}

} // namespace

PulseStream::PulseStream(PulseConnection& connection, CallbackWindow& window, const pa_sample_spec& sampleFormat)
    : connection_(connection), window_(window), sampleFormat_(sampleFormat),
      timer_(nullptr, TimeEventDeleter{connection.api()}), graphRate_(pa_frame_size(&sampleFormat)),
      doorbell_(connection.api(), [this] { writeSubmitted(); })
{
}

PulseStream::~PulseStream()
{
    timer_.reset();
    timing_.reset();
    if (stream_ && pa_stream_get_state(stream_.get()) == PA_STREAM_CREATING)
        connection_.retire(std::move(stream_));
}

MMRESULT PulseStream::connect(const std::string& sink, std::uint32_t volume, std::uint32_t requestedRateHz)
{
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    requestedRateHz_ = requestedRateHz;
    if (!doorbell_.usable())
        return MMSYSERR_NOMEM;
    const ProplistPtr props = streamProperties(requestedRateHz);
    stream_.reset(pa_stream_new_with_proplist(connection_.context(), PULSE_CLIENT_NAME.data(), &sampleFormat_, &map,
                                              props.get()));
    if (!stream_)
        return MMSYSERR_NOMEM;
    pa_stream* s = stream_.get();
    pa_stream_set_state_callback(s, onState, this);
    pa_stream_set_write_callback(s, onRequest, this);
    pa_stream_set_moved_callback(s, onMoved, this);
    pa_stream_set_underflow_callback(s, onUnderflow, this);

    volume_ = volume;
    const pa_buffer_attr attr = requestedBufferAttr();
    const pa_cvolume cv = streamVolume(volume);
    if (pa_stream_connect_playback(s, sink.empty() ? nullptr : sink.c_str(), &attr, CONNECT_FLAGS, &cv, nullptr) < 0)
        return MMSYSERR_ERROR;
    connection_.waitFor([s] { return pa_stream_get_state(s) != PA_STREAM_CREATING; });
    // Each step below waits for the server, and the server may end the
    // stream or move it anywhere meanwhile: after every step the stream must
    // still be there, on a device, before anything more is asked of it.
    // What the server restored when the stream appeared is overruled before
    // a frame plays: WirePlumber restores the volume and mute it remembers
    // for this application once the stream exists, whatever the connect
    // asked for.
    if (!stillOpening() || !setVolumeConfirmed() || !stillOpening() || !unmute() || !stillOpening() ||
        !uncork() || !stillOpening())
        return MMSYSERR_NODRIVER;
    // The reports read what the server says of the stream from its events;
    // the first is usually in by now. Not worth failing the open for.
    const std::uint32_t index = pa_stream_get_index(s);
    connection_.waitFor([&] {
        return connection_.state().resampleMethods.contains(index) || !stillOpening();
    });
    if (!stillOpening())
        return MMSYSERR_NODRIVER;
    {
        const std::lock_guard lock(handover_);
        playing_ = true;
    }
    progressAt_ = pa_rtclock_now();
    minRequest_ = pa_stream_get_buffer_attr(s)->minreq;
    return MMSYSERR_NOERROR;
}

bool PulseStream::stillOpening() const
{
    // Read under the main-loop lock, so the state cannot change before the
    // caller has used it.
    return pa_stream_get_state(stream_.get()) == PA_STREAM_READY && !movedToStandInWhileOpening_;
}

void PulseStream::sendVolume()
{
    pa_stream* s = stream_.get();
    const pa_cvolume cv = streamVolume(volume_);
    OperationPtr(pa_context_set_sink_input_volume(pa_stream_get_context(s), pa_stream_get_index(s), &cv, nullptr, nullptr));
}

bool PulseStream::setVolumeConfirmed()
{
    const pa_cvolume cv = streamVolume(volume_);
    const std::uint32_t index = pa_stream_get_index(stream_.get());
    return connection_
        .query<bool>([&](pa_context* c, PulseConnection::Answer<bool>& answer) {
            return pa_context_set_sink_input_volume(
                c, index, &cv,
                [](pa_context*, int success, void* a) {
                    static_cast<PulseConnection::Answer<bool>*>(a)->finish(success != 0);
                },
                &answer);
        })
        .has_value();
}

bool PulseStream::unmute()
{
    const std::uint32_t index = pa_stream_get_index(stream_.get());
    return connection_
        .query<bool>([&](pa_context* c, PulseConnection::Answer<bool>& answer) {
            return pa_context_set_sink_input_mute(
                c, index, 0,
                [](pa_context*, int success, void* a) {
                    static_cast<PulseConnection::Answer<bool>*>(a)->finish(success != 0);
                },
                &answer);
        })
        .has_value();
}

bool PulseStream::uncork()
{
    pa_stream* s = stream_.get();
    return connection_
        .query<bool>([&](pa_context*, PulseConnection::Answer<bool>& answer) {
            return pa_stream_cork(
                s, 0,
                [](pa_stream*, int success, void* a) {
                    static_cast<PulseConnection::Answer<bool>*>(a)->finish(success != 0);
                },
                &answer);
        })
        .has_value();
}

MMRESULT PulseStream::write(WaveHdr* hdr, std::uint32_t size)
{
    {
        const std::lock_guard lock(handover_);
        if (const MMRESULT refused = checkWrite(hdr, size))
            return refused;
        if (!playing_)
            return MMSYSERR_NODRIVER;
        markQueued(*hdr);
        submitted_.push_back(hdr);
    }
    doorbell_.ring();
    return MMSYSERR_NOERROR;
}

std::vector<WaveHdr*> PulseStream::takeSubmitted()
{
    std::vector<WaveHdr*> headers;
    const std::lock_guard lock(handover_);
    headers.swap(submitted_);
    return headers;
}

void PulseStream::writeSubmitted()
{
    const std::vector<WaveHdr*> headers = takeSubmitted();
    bool startTimer = false;
    bool handBackEmpty = false;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        WaveHdr* hdr = *it;
        if (hdr->dwBufferLength > 0 &&
            pa_stream_write(stream_.get(), hdr->lpData, hdr->dwBufferLength, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            // Only a stream that is no longer there refuses data. This header
            // and those behind it go back unwritten, as handed over.
            {
                const std::lock_guard lock(handover_);
                submitted_.insert(submitted_.begin(), it, headers.end());
            }
            flushServer();
            loseDevice();
            return;
        }
        if (queue_.empty()) {
            // The server could not read while it had nothing: the stall
            // clock starts with the data.
            progressAt_ = pa_rtclock_now();
            askedSinceProgress_ = false;
            startTimer = true;
        }
        queue_.push(hdr, hdr->dwBufferLength);
        handBackEmpty = handBackEmpty || hdr->dwBufferLength == 0;
    }
    // Behind a held header the timer is already set for it; setting it
    // again would only wake this thread once more.
    if (handBackEmpty)
        handBackPlayed(readPosition_); // an empty buffer is done at once
    else if (startTimer)
        armTimer();
}

void PulseStream::reset()
{
    flushServer();
    handBackAll();
}

void PulseStream::flushServer()
{
    if (playing_)
        OperationPtr(pa_stream_flush(stream_.get(), nullptr, nullptr));
}

void PulseStream::applyVolume(std::uint32_t volume)
{
    volume_ = volume;
    if (playing_)
        sendVolume();
}

std::size_t PulseStream::queued() const
{
    const std::lock_guard lock(handover_);
    return queue_.size() + submitted_.size();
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

std::optional<std::uint32_t> PulseStream::sinkIndex() const
{
    const std::uint32_t index = playing_ ? pa_stream_get_device_index(stream_.get()) : PA_INVALID_INDEX;
    if (index == PA_INVALID_INDEX)
        return std::nullopt;
    return index;
}

void PulseStream::handBackPlayed(std::uint64_t readPosition)
{
    if (readPosition > readPosition_) {
        readPosition_ = readPosition;
        progressAt_ = pa_rtclock_now();
        askedSinceProgress_ = false;
    }
    const std::uint64_t lead = doneLead(minRequest_, largestStep_);
    const std::vector<WaveHdr*> played = queue_.playedUpTo(readPosition_ + lead);
    {
        const std::lock_guard lock(handover_);
        for (WaveHdr* hdr : played)
            markDone(*hdr);
    }
    // Posted after the handover mutex is free, since the window writes the
    // header again as soon as the message reaches it.
    for (WaveHdr* hdr : played)
        postDone(window_, handle_, *hdr);
    armTimer();
}

void PulseStream::handBackAll()
{
    // What was handed over but not yet written goes back after what was,
    // in write order; none of it reached the server.
    for (WaveHdr* hdr : takeSubmitted())
        queue_.push(hdr, 0);
    handBackPlayed(queue_.written());
}

void PulseStream::loseDevice()
{
    if (!playing_)
        return;
    {
        const std::lock_guard lock(handover_);
        playing_ = false;
    }
    handBackAll();
}

void PulseStream::armTimer()
{
    const auto headEnd = queue_.headEnd();
    if (!playing_ || !headEnd) {
        timer_.reset();
        return;
    }
    pa_usec_t due = progressAt_ + STALL_DEADLINE_USEC;
    if (!askedSinceProgress_) {
        const std::uint64_t handBackFrom = readPosition_ + doneLead(minRequest_, largestStep_);
        const std::uint64_t bytesToGo = *headEnd - std::min(*headEnd, handBackFrom);
        due = std::min(due, pa_rtclock_now() + pa_bytes_to_usec(bytesToGo, &sampleFormat_) + OVERDUE_SLACK_USEC);
    }
    pa_context* c = pa_stream_get_context(stream_.get());
    if (timer_)
        pa_context_rttime_restart(c, timer_.get(), due);
    else
        timer_.reset(pa_context_rttime_new(c, due, onTimer, this));
}

void PulseStream::queryTiming()
{
    if (timingInFlight_ || !playing_)
        return;
    timing_.reset(pa_stream_update_timing_info(stream_.get(), onTimingInfo, this));
    timingInFlight_ = timing_ != nullptr;
}

void PulseStream::onState(pa_stream* s, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    const pa_stream_state_t st = pa_stream_get_state(s);
    if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED)
        stream.loseDevice();
    stream.connection_.wake();
}

void PulseStream::onRequest(pa_stream* s, std::size_t writable, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    if (!stream.playing_)
        return;
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
    const std::uint64_t position = readPositionAtRequest(stream.queue_.written(), writable, attr->tlength);
    if (position > stream.readPosition_) {
        const std::uint64_t step = position - stream.readPosition_;
        stream.largestStep_ = std::max(stream.largestStep_, step);
        stream.graphRate_.observeRead(step);
    }
    stream.handBackPlayed(position);
}

void PulseStream::onTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    if (pa_rtclock_now() >= stream.progressAt_ + STALL_DEADLINE_USEC) {
        // Should the server wake, what it still holds must not play on
        // after the listener was told the device is lost.
        stream.flushServer();
        stream.loseDevice();
        return;
    }
    stream.askedSinceProgress_ = true;
    stream.queryTiming();
    stream.armTimer();
}

void PulseStream::onTimingInfo(pa_stream* s, int success, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    stream.timingInFlight_ = false;
    const pa_timing_info* ti = pa_stream_get_timing_info(s);
    if (!success || !stream.playing_ || ti == nullptr || ti->read_index_corrupt || ti->write_index_corrupt)
        return;
    const std::uint64_t written = stream.queue_.written();
    const auto inServer = static_cast<std::uint64_t>(std::max<std::int64_t>(0, ti->write_index - ti->read_index));
    stream.handBackPlayed(written - std::min(written, inServer));
}

void PulseStream::onMoved(pa_stream* s, void* self)
{
    auto& stream = *static_cast<PulseStream*>(self);
    // From the moment the stream exists on the server, open included: a
    // move while open still waits must neither keep a restored volume nor
    // leave the stream playing to nowhere.
    if (pa_stream_get_state(s) != PA_STREAM_READY || (!stream.playing_ && stream.handle_ != NULL_HWAVEOUT))
        return;
    const char* device = pa_stream_get_device_name(s);
    if (device != nullptr && isStandInSink(device)) {
        if (stream.playing_) {
            stream.loseDevice();
        } else {
            stream.movedToStandInWhileOpening_ = true;
            stream.connection_.wake();
        }
        return;
    }
    // A server may give a moved stream the volume it remembers for the new
    // device; the held one stays.
    stream.sendVolume();
    // The new device's graph may run at another rate: judged anew.
    stream.graphRate_ = GraphRateJudge(static_cast<std::uint32_t>(pa_frame_size(&stream.sampleFormat_)));
}

void PulseStream::onUnderflow(pa_stream*, void* self)
{
    ++static_cast<PulseStream*>(self)->underruns_;
}

} // namespace sonivex::audio
