/*
 * Turns a measurement picture into Qt chart objects: the axes first, then one area, line or
 * scatter series for each series of the picture, named, added to the chart and attached to its
 * axes. Both the constructor and show() begin with clear(), so a new picture never shares the
 * chart with the series or axes of the last. Title and description also go to the accessible
 * texts, which clear() sets back to the empty state's words.
 */
#include "measure/window/figures_chart.h"

#include "measure/measurement_picture.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <array>

namespace sonivex::measure::window {

namespace {

const QString ACCESSIBLE_NAME = QStringLiteral("Figures through the loop");
const QString EMPTY_DESCRIPTION = QStringLiteral("No figures yet: they come with a check through a loop.");
constexpr double FREQUENCY_DECADE = 10.0;
constexpr int MINOR_TICKS_PER_DECADE = 8;
// A level axis wider than this is gridded every PICTURE_LEVEL_STEP_DB from
// its top; a narrower one (a response near 0 dB) shows tenths.
constexpr double WIDE_LEVEL_AXIS_DB = 40.0;
constexpr double NARROW_AXIS = 5.0;
// The harmonics' axis names every other one.
constexpr double HARMONIC_LABEL_STEP = 2.0;
// The channels' bars share a harmonic's place: this much of it.
constexpr double BARS_SHARE_OF_PLACE = 0.8;
// A curve of few points shows each point.
constexpr qsizetype POINTS_SHOWN_UP_TO = 40;
constexpr qreal CURVE_PEN_WIDTH = 1.5;
constexpr qreal MARK_SIZE = 9.0;
constexpr int BAR_FILL_ALPHA = 170;
// Blue and orange stay apart for every common colour-vision deficiency, as
// on the spectra; the marks in red, green and grey.
const std::array<QColor, 2> CHANNEL_COLOURS{QColor(0x1f, 0x77, 0xb4), QColor(0xe6, 0x6a, 0x00)};
const std::array<QColor, 3> MARK_COLOURS{QColor(0x70, 0x70, 0x70), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c)};

// The new axis has no parent; show() passes it to addAxis(), where the chart takes ownership.
QAbstractAxis* axisOf(const measure::PictureAxis& a)
{
    // A span of 5 or less, such as -1 to 1, gets one decimal, as ticks closer than one unit would
    // repeat whole-number labels.
    const bool narrow = a.high - a.low <= NARROW_AXIS;
    const QString format = narrow ? QStringLiteral("%.1f") : QStringLiteral("%.0f");
    if (a.logarithmic) {
        auto* log = new QLogValueAxis;
        log->setBase(FREQUENCY_DECADE);
        log->setMinorTickCount(MINOR_TICKS_PER_DECADE);
        log->setLabelFormat(format);
        log->setRange(a.low, a.high);
        log->setTitleText(QString::fromStdString(a.title));
        return log;
    }
    auto* axis = new QValueAxis;
    axis->setLabelFormat(format);
    axis->setRange(a.low, a.high);
    axis->setTitleText(QString::fromStdString(a.title));
    // Holds only for an axis whose top is exactly 0: -120 to 0 gets the fixed grid, while -120 to
    // 10 keeps the default ticks.
    if (a.high - a.low > WIDE_LEVEL_AXIS_DB && a.high == 0.0) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(a.high);
        axis->setTickInterval(measure::PICTURE_LEVEL_STEP_DB);
    }
    return axis;
}

QColor colourOf(const measure::PictureSeries& s, std::size_t markIndex)
{
    // Wraps round: a third channel, index 2, would take the first colour again.
    if (s.channel)
        return CHANNEL_COLOURS[*s.channel % CHANNEL_COLOURS.size()];
    // Only series of marks advance the index, so a curve or reference without a channel takes the
    // colour the next marks will get.
    return MARK_COLOURS[markIndex % MARK_COLOURS.size()];
}

// The outline of bars standing up from `base`, each `width` wide and
// moved by `offset` from its point.
QList<QPointF> barOutline(const measure::PictureSeries& s, double base, double width, double offset)
{
    QList<QPointF> out;
    for (const measure::PicturePoint& p : s.points) {
        const double left = p.x + offset - width / 2;
        const double right = left + width;
        // Four corners for each bar; between bars the line runs along the base, so a single series
        // outlines them all.
        out << QPointF(left, base) << QPointF(left, p.y) << QPointF(right, p.y) << QPointF(right, base);
    }
    return out;
}

QList<QPointF> pointsOf(const measure::PictureSeries& s)
{
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(s.points.size()));
    for (const measure::PicturePoint& p : s.points)
        out.append(QPointF(p.x, p.y));
    return out;
}

} // namespace

FiguresChart::FiguresChart(QWidget* parent) : charts::Chart(ACCESSIBLE_NAME, parent)
{
    chart_->legend()->setVisible(true);
    clear();
}

void FiguresChart::show(const measure::Picture& picture)
{
    clear();
    using measure::SeriesStyle;
    QAbstractAxis* x = axisOf(picture.x);
    QAbstractAxis* y = axisOf(picture.y);
    chart_->addAxis(x, Qt::AlignBottom);
    chart_->addAxis(y, Qt::AlignLeft);
    QAbstractAxis* yRight = nullptr;
    if (picture.yRight) {
        yRight = axisOf(*picture.yRight);
        chart_->addAxis(yRight, Qt::AlignRight);
    }
    const bool barsOverHarmonics = !picture.series.empty() && picture.series.front().style == SeriesStyle::Bars;
    // Only the first series decides whether the x axis counts harmonics, and the cast gives null
    // for a logarithmic axis, which keeps its own ticks. Anchor and step of 2 label 2, 4, 6 and so
    // on.
    if (auto* harmonics = qobject_cast<QValueAxis*>(x); harmonics && barsOverHarmonics) {
        harmonics->setTickType(QValueAxis::TicksDynamic);
        harmonics->setTickAnchor(HARMONIC_LABEL_STEP);
        harmonics->setTickInterval(HARMONIC_LABEL_STEP);
    }

    const auto bars = static_cast<std::size_t>(std::count_if(
        picture.series.begin(), picture.series.end(), [](const auto& s) { return s.style == SeriesStyle::Bars; }));
    const double barWidth = bars > 0 ? BARS_SHARE_OF_PLACE / static_cast<double>(bars) : 0.0;
    std::size_t barIndex = 0;
    std::size_t markIndex = 0;
    for (const measure::PictureSeries& s : picture.series) {
        const QColor colour = colourOf(s, markIndex);
        QAbstractSeries* drawn = nullptr;
        switch (s.style) {
        case SeriesStyle::Bars: {
            // Centres the group of bars on its harmonic. With two bar series the width is 0.4 and
            // the offsets are -0.2 and 0.2, so harmonic 2 gets bars from 1.6 to 2.0 and from 2.0
            // to 2.4.
            const double offset = (static_cast<double>(barIndex++) + 0.5) * barWidth - BARS_SHARE_OF_PLACE / 2;
            // The area owns its outlines: they go with it.
            auto* area = new QAreaSeries;
            auto* upper = new QLineSeries(area);
            upper->append(barOutline(s, picture.y.low, barWidth, offset));
            auto* lower = new QLineSeries(area);
            // A flat line at the bottom of the y axis, the same base the outline returns to, so
            // the fill has no height between bars.
            lower->append({QPointF(picture.x.low, picture.y.low), QPointF(picture.x.high, picture.y.low)});
            area->setUpperSeries(upper);
            area->setLowerSeries(lower);
            QColor fill = colour;
            fill.setAlpha(BAR_FILL_ALPHA);
            area->setBrush(fill);
            area->setPen(QPen(colour, 1.0));
            drawn = area;
            break;
        }
        case SeriesStyle::Curve:
        case SeriesStyle::Reference: {
            auto* line = new QLineSeries;
            line->append(pointsOf(s));
            // A reference is dotted even on the right scale; dashes mark only the curves read
            // there.
            const Qt::PenStyle style = s.style == SeriesStyle::Reference ? Qt::DotLine
                                       : s.scale == measure::Scale::Right ? Qt::DashLine
                                                                          : Qt::SolidLine;
            line->setPen(QPen(colour, CURVE_PEN_WIDTH, style));
            line->setPointsVisible(line->count() <= POINTS_SHOWN_UP_TO);
            drawn = line;
            break;
        }
        case SeriesStyle::Marks: {
            auto* marks = new QScatterSeries;
            marks->append(pointsOf(s));
            marks->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            marks->setMarkerSize(MARK_SIZE);
            marks->setColor(colour);
            marks->setBorderColor(colour);
            ++markIndex;
            drawn = marks;
            break;
        }
        }
        drawn->setName(QString::fromStdString(s.name));
        // The series must be in the chart before attachAxis() can tie it to an axis.
        chart_->addSeries(drawn);
        drawn->attachAxis(x);
        // A series meant for the right scale falls back to the left axis when the picture has no
        // right one.
        drawn->attachAxis(s.scale == measure::Scale::Right && yRight != nullptr ? yRight : y);
    }
    chart_->setTitle(QString::fromStdString(picture.title));
    applyColours();
    setAccessibleName(QString::fromStdString(picture.title));
    setAccessibleDescription(QString::fromStdString(picture.description));
}

void FiguresChart::clear()
{
    chart_->removeAllSeries();
    for (QAbstractAxis* a : chart_->axes()) {
        // removeAllSeries() deletes the series itself, but removeAxis() hands ownership back, so
        // without the delete each new picture would leak its predecessor's axes.
        chart_->removeAxis(a);
        delete a;
    }
    chart_->setTitle({});
    applyColours();
    setAccessibleName(ACCESSIBLE_NAME);
    setAccessibleDescription(EMPTY_DESCRIPTION);
}

} // namespace sonivex::measure::window
