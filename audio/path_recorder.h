// Recording what reached a device, for the path check: the monitor of the
// sink the program's stream plays to (what the server hands the device), or
// an input the user has looped the device's output back into.
//
// Thread contract
// ---------------
// * Every PathRecorder call comes from the UI thread and never waits for the
//   server: a start sends its request and returns; what the server answers
//   arrives later, and the recorder tells its RecordingListener.
// * RecordingListener::recordingEnded is called on the backend's own thread:
//   it must only post the news to the UI thread. It is never called after
//   endRecording (or the recorder's destruction) has returned.
// * Nothing recorded is written anywhere: it lives in memory until the
//   recording is taken, and then with the taker.
#pragma once

#include "audio/recording_failure.h"
#include "audio/wave.h"
#include "synth/stereo.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio {

struct RecordingSource {
    // As the server names it, for startRecording.
    std::string name;
    // As a mixer shows it.
    std::string description;
    // What a sink plays, taken inside the server; otherwise an input.
    bool monitor = false;
    // The monitor of the sink the stream asked about plays to now.
    bool monitorOfStreamSink = false;
    // The rate the source runs at, which the recording keeps.
    std::uint32_t rateHz = 0;
};

struct Recording {
    // Nothing unless it failed; one ended early holds fewer samples.
    std::optional<RecordingFailure> failure;
    // Interleaved stereo float32, left first, at source.rateHz: a 16-bit
    // sample s that passed unchanged reads s / 32768.
    std::vector<float> samples;
    RecordingSource source;
    // What the server said when the recording began: the recorded source's
    // sample format by libpulse's name ("s16le", "float32le"; empty when
    // not known; a monitor's is its sink's), whether the server is
    // PipeWire's, and the own volume of the sink the stream plays to
    // (nothing when it is not one stereo pair).
    std::string sinkFormat;
    bool onPipeWire = false;
    std::optional<synth::ChannelGains> deviceVolume;
    // The stream's own volume as the server applies it: the bar's level.
    synth::ChannelGains streamVolume;
};

class RecordingListener {
public:
    virtual ~RecordingListener() = default;
    // The recording is complete or has failed: take it with endRecording.
    // On the backend's thread; post only.
    virtual void recordingEnded() = 0;
};

class PathRecorder {
public:
    virtual ~PathRecorder() = default;
    // The sources that could be recorded beside the open stream `h`, as far
    // as the server has said, or why there are none to ask for; never waits.
    virtual std::optional<RecordingFailure> recordingSources(HWAVEOUT h, std::vector<RecordingSource>& sources) = 0;
    // Starts recording `length` of `source` (a name given by
    // recordingSources) as stereo float32 at the rate the source runs at
    // now, while `h` plays, and tells `listener` when it has ended; or why
    // it cannot start, and then the listener hears nothing. One recording
    // at a time: this ends any before it.
    virtual std::optional<RecordingFailure> startRecording(HWAVEOUT h, const std::string& source,
                                                           std::chrono::milliseconds length,
                                                           RecordingListener& listener) = 0;
    // Ends the recording, complete or not, and hands over what it holds;
    // the listener hears nothing more of it. With none under way, a
    // recording that failed with NoServer: nothing recorded it.
    virtual Recording endRecording() = 0;
};

} // namespace sonivex::audio
