// Why the path check got no recording it can judge: one word for it from
// the recorder that records (audio/path_recorder.h), the dialog that asks it
// and the sentence the user reads (pathcheck/run_words.h). A plain enum with
// no include, so that the path check's pure core names these cases without
// the wave layer, Qt or libpulse.
#pragma once

namespace sonivex::audio {

enum class RecordingFailure {
    NotPlaying,       // Test is off, or the stream has no device
    NoServer,         // no sound server to record from
    NoSource,         // no source of that name, or it went away while recording
    Refused,          // the server refused the recording stream
    DataLost,         // the recording lost data (an overrun or a hole): no sample may be left out
    StoppedPlaying,   // the signal stopped, or the stream lost its device, while recording
    TooLittle,        // the source delivered less than asked within the time allowed
    UnknownPrecision, // the sink's sample format gives no way to judge a sample
};

} // namespace sonivex::audio
