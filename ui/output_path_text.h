// The output path in words for the listener: which device the signal goes
// to, how the server runs that device, and whether the samples reach it
// unchanged; if not, why and what to do about it. Pure functions: no Qt, no
// audio API. Lines are separated by '\n'.
#pragma once

#include "audio/output_path.h"
#include "audio/wave.h"

#include <optional>
#include <string>

namespace sonivex::ui {

// Shown where nobody has said what the path is.
inline constexpr char OUTPUT_PATH_UNKNOWN_TEXT[] = "The output path to the sound device is not known.";

// The report for a stream of the format `stream` (the program passes
// audio::fixedPcmFormat()). The attenuation the server applies as the
// stream's own volume is the program's by design and is not a change.
// Facts seen before the stream plays make it a prediction, which says so
// where a client cannot tell yet what the server will do.
std::string outputPathText(const audio::OutputPath& path, const audio::WaveFormatEx& stream);

// What the report says of the samples, as a fact to set beside a
// measurement: true where it says they reach the device unchanged (apart
// from the attenuation), false where it names a change, nothing where it
// says that it cannot tell yet.
std::optional<bool> reportsUnchanged(const audio::OutputPath& path, const audio::WaveFormatEx& stream);

// The same report while the stream plays, with how often the server ran out
// of data since Test was pressed (path.underruns): for the Test button's
// tooltip.
std::string playingOutputPathText(const audio::OutputPath& path, const audio::WaveFormatEx& stream);

} // namespace sonivex::ui
