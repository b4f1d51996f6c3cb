// A measurement as pictures: one of its signal's own figures (the 1,050 Hz
// tone's harmonics as bars; the two-tone signals' recorded spectrum with
// their modulation products marked; the noise's response and coherence in
// third octaves; the square's response at its odd harmonics) and one of its
// null residual beside the stimulus's own floor. Each picture holds the
// series a chart draws and, from the same figures, the words a screen
// reader reads for it.
//
// Pure functions; any thread.
#pragma once

#include "measure/measurement.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::measure {

enum class SeriesStyle {
    Bars,      // a bar at each point, up from the axis's low end
    Curve,     // a line through the points
    Reference, // a line through what the measured curves are set against
    Marks,     // a marker at each point, on a curve drawn beside it
};

// Which vertical axis a series is read on.
enum class Scale { Left, Right };

struct PicturePoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const PicturePoint&) const = default;
};

struct PictureSeries {
    std::string name;
    SeriesStyle style = SeriesStyle::Curve;
    Scale scale = Scale::Left;
    // The channel whose figures these are; none for marks on every channel.
    std::optional<std::size_t> channel;
    // Levels below the axis's low end (none measurable, minus infinity)
    // lie on it.
    std::vector<PicturePoint> points;
};

struct PictureAxis {
    std::string title;
    double low = 0.0;
    double high = 0.0;
    bool logarithmic = false;
};

struct Picture {
    // What the picture is of: a tab's title and the chart's name.
    std::string title;
    PictureAxis x;
    PictureAxis y;
    std::optional<PictureAxis> yRight;
    std::vector<PictureSeries> series;
    std::string description;
};

// The signal's own picture, then the residual's; none for a recording not
// measured.
std::vector<Picture> picturesOf(const Measurement& m);

// The lowest level any picture draws, in dB: below it a level is the
// arithmetic's own rounding.
inline constexpr double PICTURE_FLOOR_DB = -200.0;
// Levels' axes run in steps of this many dB, their low end at least this
// far below the weakest level shown.
inline constexpr double PICTURE_LEVEL_STEP_DB = 20.0;
inline constexpr double PICTURE_LEVEL_MARGIN_DB = 10.0;
// How many of a channel's harmonics, or a residual's bands, the words name.
inline constexpr std::size_t PICTURE_NAMED = 3;

} // namespace sonivex::measure
