// The window's fonts. The form was designed in "MS Sans Serif"; where the
// desktop lacks it, its own sans font stands in at the same pixel height, so
// the text keeps the size the layout was made for.
#pragma once

#include <QFont>
#include <QString>

namespace sonivex::ui {

inline constexpr char DESIGN_FONT_FAMILY[] = "MS Sans Serif";
inline constexpr int WINDOW_FONT_PX = 11; // 8 pt at 96 dpi
inline constexpr int SCALE_FONT_PX = 13;  // 10 pt at 96 dpi

// The family to use: the designed one when installed, else the desktop's sans.
QString formFontFamily(bool designFamilyInstalled, const QString& desktopSans);

// A regular font of the given pixel height in that family.
QFont formFont(int pixelHeight);

} // namespace sonivex::ui
