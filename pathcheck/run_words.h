// What the path check's window says around a measurement: what it records
// while it does, why a check could not run, and whether the output-path
// report's prediction held. Pure functions; any thread.
#pragma once

#include "audio/recording_failure.h"
#include "pathcheck/path_check.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sonivex::pathcheck {

// Why a check ended without a measurement, for `source` as the user picked
// it (empty when none was).
std::string notRunText(audio::RecordingFailure why, const std::string& source);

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
