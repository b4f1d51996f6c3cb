/*
 * Records one source through a chain of callbacks on a single stream. start sets the callbacks and
 * sends the connect request; once the stream is ready, onState asks for full volume, and the
 * server's yes to that opens the counting. read empties the stream's buffer throughout, but keeps
 * samples only while counting. All outcomes after start meet in end, where the first one wins and
 * the listener is told.
 */
#include "audio/pulse/recording.h"

#include "audio/pulse/connection.h"

#include <algorithm>

namespace sonivex::audio {

namespace {

constexpr std::uint8_t RECORDED_CHANNELS = 2;
// How often the server hands the recording over; a small piece keeps what
// waits in the server's buffer small, so it cannot overrun.
constexpr pa_usec_t FRAGMENT_USEC = 20 * PA_USEC_PER_MSEC;
// A recording that followed the source elsewhere would record something
// else.
constexpr auto RECORD_FLAGS = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
constexpr char RECORDING_NAME[] = "Sonivex path check";

} // namespace

PulseRecording::PulseRecording(pa_context* context, std::size_t frames, RecordingListener& listener)
    : context_(context), wantedSamples_(frames * RECORDED_CHANNELS), listener_(listener)
{
    // Space for the whole recording is taken here; read never goes past wantedSamples_, so its
    // inserts do not reallocate on libpulse's thread.
    samples_.reserve(wantedSamples_);
}

std::optional<RecordingFailure> PulseRecording::start(const std::string& source, std::uint32_t rateHz)
{
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, rateHz, RECORDED_CHANNELS};
    // Turns away a rate of 0, or one above libpulse's limit, before a stream is made with it.
    if (!pa_sample_spec_valid(&format))
        return RecordingFailure::Refused;
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    ProplistPtr props(pa_proplist_new());
    pa_proplist_sets(props.get(), PA_PROP_MEDIA_NAME, RECORDING_NAME);
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, PULSE_APPLICATION_ID.data());
    stream_.reset(pa_stream_new_with_proplist(context_, RECORDING_NAME, &format, &map, props.get()));
    if (!stream_)
        return RecordingFailure::Refused;
    pa_stream* s = stream_.get();
    pa_stream_set_state_callback(s, onState, this);
    pa_stream_set_read_callback(s, onRead, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // At 48000 Hz a piece is 960 frames of 8 bytes, so 7680 bytes; maxlength at -1 leaves the
    // buffer's full size to the server.
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(FRAGMENT_USEC, &format));
    if (pa_stream_connect_record(s, source.c_str(), &attr, RECORD_FLAGS) < 0)
        return RecordingFailure::Refused;
    return std::nullopt;
}

void PulseRecording::onState(pa_stream* s, void* self)
{
    auto& r = *static_cast<PulseRecording*>(self);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
        // A volume the server restored for this application would scale
        // what is recorded.
        const std::uint32_t index = pa_stream_get_index(s);
        pa_cvolume full;
        pa_cvolume_set(&full, RECORDED_CHANNELS, PA_VOLUME_NORM);
        r.unmuted_.reset(pa_context_set_source_output_mute(r.context_, index, 0, nullptr, nullptr));
        r.volumeSet_.reset(pa_context_set_source_output_volume(r.context_, index, &full, onVolumeSet, self));
        if (!r.volumeSet_)
            r.end(RecordingFailure::Refused);
        break;
    }
    case PA_STREAM_FAILED:
        // The error is read before end disconnects the stream, while it still tells of this
        // failure.
        r.end(pa_context_errno(r.context_) == PA_ERR_NOENTITY ? RecordingFailure::NoSource : RecordingFailure::Refused);
        break;
    case PA_STREAM_TERMINATED:
        r.end(RecordingFailure::NoSource);
        break;
    default:
        break;
    }
}

void PulseRecording::onVolumeSet(pa_context*, int success, void* self)
{
    auto& r = *static_cast<PulseRecording*>(self);
    if (success == 0) {
        r.end(RecordingFailure::Refused);
        return;
    }
    r.counting_ = true;
}

void PulseRecording::onRead(pa_stream* s, std::size_t, void* self)
{
    static_cast<PulseRecording*>(self)->read(s);
}

void PulseRecording::read(pa_stream* s)
{
    // ended_ has to be tested first, as end may have disconnected the stream in the last round. An
    // error from pa_stream_readable_size is (size_t)-1, which also enters the loop and is left to
    // the peek to report.
    while (!ended_ && pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0) {
            end(RecordingFailure::Refused);
            return;
        }
        // Nothing was peeked, so there is nothing to drop either.
        if (bytes == 0)
            return;
        if (counting_) {
            // Bytes without data are a hole in the stream. Before counting it is simply dropped;
            // afterwards it would shift all later samples, so the recording ends.
            if (data == nullptr) {
                pa_stream_drop(s);
                end(RecordingFailure::DataLost);
                return;
            }
            const auto* first = static_cast<const float*>(data);
            // With 96000 samples wanted and 95000 held, a piece of 1920 gives only its first 1000.
            const std::size_t room = wantedSamples_ - samples_.size();
            samples_.insert(samples_.end(), first, first + std::min(room, bytes / sizeof(float)));
        }
        // Only after the copy, since the drop makes data invalid.
        pa_stream_drop(s);
        if (samples_.size() == wantedSamples_)
            end(std::nullopt);
    }
}

void PulseRecording::end(std::optional<RecordingFailure> failure)
{
    if (ended_)
        return;
    ended_ = true;
    failure_ = failure;
    pa_stream* s = stream_.get();
    clearStreamCallbacks(s);
    if (pa_stream_get_state(s) == PA_STREAM_READY)
        pa_stream_disconnect(s);
    // Last, so that failure() already answers when the listener asks. read looks at ended_ after
    // this returns, so the object must outlive the call.
    listener_.recordingEnded();
}

} // namespace sonivex::audio
