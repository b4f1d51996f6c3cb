// The window's fonts. The form was designed in "MS Sans Serif"; where the
// desktop lacks it, a sans font close to its widths and line height stands in
// (Arial and its metric twins, or DejaVu Sans Condensed, whose captions fit
// the designed controls and whose lines keep the scale beside the track bar
// in step), and failing those the desktop's own sans font; always at the
// designed pixel height, so the text keeps the size the layout was made for.
#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <functional>

namespace sonivex::ui {

inline constexpr char DESIGN_FONT_FAMILY[] = "MS Sans Serif";
// In order of preference; fontconfig has no alias that maps the first one.
inline constexpr std::array<const char*, 6> FONT_FAMILIES = {
    DESIGN_FONT_FAMILY, "Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo", "DejaVu Sans Condensed",
};
inline constexpr int WINDOW_FONT_PX = 11; // 8 pt at 96 dpi
inline constexpr int SCALE_FONT_PX = 13;  // 10 pt at 96 dpi

// The first of FONT_FAMILIES that is installed, else the desktop's sans.
QString formFontFamily(const std::function<bool(const QString&)>& installed, const QString& desktopSans);

// A regular font of the given pixel height in that family.
QFont formFont(int pixelHeight);

} // namespace sonivex::ui
