// Asking the wave layer where the samples go, for the window's reports.
//
// Thread contract: UI thread only.
#pragma once

#include "audio/output_path.h"
#include "audio/wave.h"

#include <optional>
#include <string>

namespace sonivex::ui {

// The path of the open `handle`, or with NULL_HWAVEOUT of the device the next
// stream would use; nothing when the wave layer does not say.
std::optional<audio::OutputPath> queryOutputPath(audio::HWAVEOUT handle);

// For the format chooser's report line: the path of the stream's device
// while one is held, else that of the device a start would open. Nothing
// while there is no window.
std::optional<audio::OutputPath> streamOrNextOutputPath();

// The tooltip's last line: the report is what the server says; the path
// check measures.
inline constexpr char PATH_CHECK_HINT[] =
    "To measure what reaches the device, right-click Test and choose Check the path (Ctrl+K).";

// The Test button's tooltip while a signal plays (`testOn` and a device held
// as `handle`): the playing report, or that the path is not known when the
// wave layer does not say, then PATH_CHECK_HINT. Nothing while no signal
// plays.
std::optional<std::string> playingToolTipText(bool testOn, audio::HWAVEOUT handle);

} // namespace sonivex::ui
