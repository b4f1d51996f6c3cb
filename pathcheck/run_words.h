// What the path check's window says around a measurement: what it records
// while it does, why a check could not run, and whether the output-path
// report's prediction held. Pure functions; any thread.
#pragma once

#include "pathcheck/path_check.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sonivex::pathcheck {

// Why a check ended without a measurement.
enum class NotRun {
    NotPlaying,       // Test is off, or the stream has no device
    NoRecorder,       // no sound server to record from
    NoSource,         // the source is gone, or there was none
    Refused,          // the server refused to record
    DataLost,         // the recording lost data
    StoppedPlaying,   // the signal stopped, or the stream lost its device, while recording
    TooLittle,        // the source delivered less than asked within the time allowed
    UnknownPrecision, // the sink's sample format gives no way to judge a sample
};

std::string notRunText(NotRun why, const std::string& source);

// Shown while the check records `seconds` of `source`.
std::string recordingText(const std::string& source, double seconds);

// What the output-path report predicted beside what was measured: nothing
// when they agree or the report did not say; else a sentence that the
// prediction was wrong and the measurement holds.
std::optional<std::string> predictionText(std::optional<bool> predictedUnchanged, Verdict measured);

// For a loop through an input, where the samples may well change on the
// way (an analogue loop always does): the level heard beside the level
// written at the bar's level, both RMS in dBFS, and their difference.
std::string loopLevelText(double writtenDbfs, double heardDbfs);

// How long the check took, recording and comparison.
std::string timingText(double recordSeconds, double compareSeconds);

} // namespace sonivex::pathcheck
