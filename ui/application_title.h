// The application's title: the main window's caption and the caption of every
// message box. One constant, so the two can never drift apart.
#pragma once

namespace sonivex::ui {

inline constexpr char APP_TITLE[] = "Sonivex...";

} // namespace sonivex::ui
