// One recording of a source for the path check (audio/path_recorder.h):
// stereo float32 at the source's own rate, at full volume and unmuted
// whatever the server remembers for this application, so that it holds the
// samples as the source gives them.
//
// Thread contract: made, read and destroyed by the backend's caller with the
// main-loop lock held. libpulse's thread runs the callbacks under the same
// lock; they touch only this object and, once it has ended, tell the
// listener. Destroying the object clears the callbacks first, so the
// listener hears nothing after that.
#pragma once

#include "audio/path_recorder.h"
#include "audio/pulse/handles.h"

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio {

class PulseRecording {
public:
    PulseRecording(pa_context* context, std::size_t frames, RecordingListener& listener);
    PulseRecording(const PulseRecording&) = delete;
    PulseRecording& operator=(const PulseRecording&) = delete;

    // Sends the request for `source` at `rateHz`; a failure found at once
    // (the listener is not told then), or nothing while it is under way.
    std::optional<RecordingFailure> start(const std::string& source, std::uint32_t rateHz);

    std::optional<RecordingFailure> failure() const { return failure_; }
    // Whatever has been recorded, at most the frames asked for.
    std::vector<float> takeSamples() { return std::move(samples_); }

private:
    static void onState(pa_stream* s, void* self);
    static void onRead(pa_stream* s, std::size_t bytes, void* self);
    // Once the server has set the recording's volume: from here on the
    // samples count.
    static void onVolumeSet(pa_context* c, int success, void* self);
    void read(pa_stream* s);
    // Stops the stream and tells the listener, once; nothing: complete.
    void end(std::optional<RecordingFailure> failure);

    pa_context* context_;
    std::size_t wantedSamples_;
    RecordingListener& listener_;
    StreamPtr stream_;
    OperationPtr volumeSet_;
    OperationPtr unmuted_;
    bool counting_ = false;
    bool ended_ = false;
    std::optional<RecordingFailure> failure_;
    std::vector<float> samples_;
};

} // namespace sonivex::audio
