// The window as laid out: every control's kind, place, caption, colours and
// fonts, the stacking and tab orders, and the window itself.
#include "form_fixture.h"

#include "ui/form_font.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include <string>

namespace sonivex::ui::testing {
namespace {

// Holds the window against one table of controls: several tests walk the rows, fetch each control
// by its object name and compare it with the row's class, place and caption. The order of the rows
// counts too, because it is compared with the order of the form's children. Other tests measure
// what comes out of the layout, such as the pixels of a grabbed image, hit tests, text widths,
// wrapped lines and the focus chain. Tests that depend on focus or the window frame call
// showAndActivate first, while the others work on a form that has not been shown.
struct ControlRow {
    const char* name;
    const char* kind;
    QRect geometry;
    // Null for a control without a caption, which is tb_level here; the caption check and the fit
    // check both skip such a row.
    const char* caption;
};

// In creation order, which is also the stacking order (later ones on top).
const ControlRow CONTROLS[] = {
    {"Label1", "QLabel", {184, 24, 27, 13}, "         "},
    {"Label2", "QLabel", {184, 8, 62, 13}, "OutPut Level"},
    {"Label3", "QLabel", {228, 44, 24, 160}, "-  0  -10   -20   -30  -40  -50  -60  -70  -80       "},
    {"sbtn_exit", "QToolButton", {0, 0, 33, 22}, "&Exit"},
    {"sbtn_info", "QToolButton", {32, 0, 33, 22}, "&Info"},
    {"btn_noiseOnOff", "QPushButton", {184, 200, 71, 25}, "&Test_OFF"},
    {"tb_level", "QSlider", {184, 40, 45, 153}, nullptr},
    {"rg_sonivex", "QGroupBox", {8, 32, 169, 193}, "Audio Tests"},
    {"rb_noise", "QRadioButton", {16, 48, 145, 17}, "Random Noise (white)"},
    {"rb_1k_0", "QRadioButton", {16, 96, 145, 17}, "1,050 Hz L/R  at 0 deg."},
    {"rb_1k_180", "QRadioButton", {16, 120, 145, 17}, "1,050 Hz L/R at 180 deg."},
    {"rb_imd", "QRadioButton", {16, 144, 145, 17}, "IMD  60Hz/7kHz   at 4:1"},
    {"rb_imd_2nd", "QRadioButton", {16, 168, 153, 17}, "IMD 2 Order 5/6kHz at 1:1"},
    {"rb_441_sq", "QRadioButton", {16, 72, 145, 17}, "441 Hz SquareWave"},
    {"rb_imd_3", "QRadioButton", {16, 192, 153, 17}, "IMD 2 Order 8/9kHz at 1:1"},
};

// From top to bottom as seen on screen, y 48 to 192, which is not the creation order: rb_441_sq
// stands second here but is the sixth radio button in CONTROLS.
const char* const RADIOS[] = {"rb_noise", "rb_441_sq", "rb_1k_0", "rb_1k_180", "rb_imd", "rb_imd_2nd", "rb_imd_3"};

// QWidget has no caption of its own, so each family of classes is tried in turn. QAbstractButton
// covers the push, tool and radio buttons. The ampersand of an access key stays in the result, and
// a widget of another class, such as the slider, gives an empty string.
QString captionOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    return {};
}

// Leaves room for smoothed glyph edges without taking in other colours. Full yellow (255, 255, 0)
// passes, white fails on its blue part, and an edge pixel blended halfway to black, about (128,
// 128, 0), is not counted.
bool isYellow(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80;
}

using LayoutTest = FormTest;

TEST_F(LayoutTest, EveryControlHasItsKindPlaceAndCaptionAsDirectChildOfTheWindow)
{
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_STREQ(form->metaObject()->className(), "sonivex::ui::TForm1");
    for (const ControlRow& row : CONTROLS) {
        SCOPED_TRACE(row.name);
        auto* w = control<QWidget>(row.name);
        // Has to be an ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), form.get());
        EXPECT_STREQ(w->metaObject()->className(), row.kind);
        // Labels size themselves to their text in whatever font stands in;
        // only their place is fixed.
        if (qobject_cast<QLabel*>(w))
            EXPECT_EQ(w->pos(), row.geometry.topLeft());
        else
            EXPECT_EQ(w->geometry(), row.geometry);
        if (row.caption) {
            EXPECT_EQ(captionOf(w).toStdString(), row.caption);
        }
    }
    // The loop proves that each row has its control; the equal count proves that the window has no
    // further direct child widget.
    EXPECT_EQ(form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), std::size(CONTROLS));
}

TEST_F(LayoutTest, ControlsAreCreatedAndStackedInTheDesignedOrder)
{
    QStringList created;
    // Qt appends a new child to this list, and raise() or lower() moves a widget within it, so the
    // list shows both creation and stacking order. Children that are not widgets are passed over.
    for (QObject* child : form->children())
        if (child->isWidgetType())
            created << child->objectName();
    QStringList expected;
    for (const ControlRow& row : CONTROLS)
        expected << QString::fromLatin1(row.name);
    EXPECT_EQ(created, expected);

    // The radio buttons lie inside the group box's frame and are drawn over it.
    for (const char* name : RADIOS) {
        auto* radio = control<QRadioButton>(name);
        // childAt returns the topmost child at a point. The centre of rb_noise, (88, 56), also
        // lies in rg_sonivex, so a group box created after the radio buttons would be found here
        // in their place.
        EXPECT_EQ(form->childAt(radio->geometry().center()), radio) << name;
    }
    // sbtn_info overlaps sbtn_exit by one pixel and lies on top.
    EXPECT_EQ(form->childAt(32, 10), control<QToolButton>("sbtn_info"));
}

TEST_F(LayoutTest, StartStateIsNoiseCheckedLevelZeroAndTestOff)
{
    for (const char* name : RADIOS)
        EXPECT_EQ(control<QRadioButton>(name)->isChecked(), std::string(name) == "rb_noise") << name;
    EXPECT_EQ(control<QSlider>("tb_level")->value(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Form1, form.get());
}

TEST_F(LayoutTest, TrackBarIsVerticalWithZeroAtTheTopAndATickAtEveryStepOnTheRight)
{
    auto* bar = control<QSlider>("tb_level");
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 80);
    EXPECT_EQ(bar->singleStep(), 1);
    EXPECT_EQ(bar->pageStep(), 2);
    EXPECT_EQ(bar->tickInterval(), 1);
    EXPECT_EQ(bar->tickPosition(), QSlider::TicksRight);

    // Asks the style where it would put the handle for a value, without moving the bar. Widget y
    // grows downwards, so a larger top means a lower handle. A vertical QSlider has its minimum at
    // the bottom unless its appearance is inverted, and the two comparisons below would then fail.
    auto handleTop = [bar](int value) {
        const QStyleOptionSlider opt = sliderOption(bar, value);
        return bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar).top();
    };
    EXPECT_LT(handleTop(0), handleTop(40));
    EXPECT_LT(handleTop(40), handleTop(80));
}

TEST_F(LayoutTest, WindowIsBlackWithYellowTextAndButtonsKeepTheirFace)
{
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_TRUE(form->autoFillBackground());
    for (const char* name : {"Label1", "Label2", "Label3", "rg_sonivex", "rb_noise", "rb_441_sq", "rb_1k_0",
                             "rb_1k_180", "rb_imd", "rb_imd_2nd", "rb_imd_3"})
        EXPECT_EQ(control<QWidget>(name)->palette().color(QPalette::WindowText), QColor(Qt::yellow)) << name;
    // The buttons must not pick up the window's yellow, which would be hard to read on their own
    // face.
    for (const char* name : {"sbtn_exit", "sbtn_info", "btn_noiseOnOff"})
        EXPECT_NE(control<QWidget>(name)->palette().color(QPalette::ButtonText), QColor(Qt::yellow)) << name;
    auto* bar = control<QSlider>("tb_level");
    EXPECT_TRUE(bar->autoFillBackground());
    EXPECT_EQ(bar->palette().color(QPalette::Window), QApplication::palette(bar).color(QPalette::Window));

    // As drawn: black where nothing is, yellow in the captions.
    const QImage image = form->grab().toImage();
    // The point lies to the right of and below every rectangle in CONTROLS, so only the window's
    // background can show there. The mask drops the alpha byte, which would otherwise make opaque
    // black differ from 0.
    EXPECT_EQ(image.pixel(260, 250) & RGB_MASK, 0u);
    // Both loops include their end because QRect's right() and bottom() name the last pixel inside
    // the rectangle, not the one after it.
    auto yellowIn = [&image](QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += isYellow(image.pixel(x, y));
        return n;
    };
    EXPECT_GT(yellowIn(control<QWidget>("Label2")->geometry()), 0);
    EXPECT_GT(yellowIn(control<QWidget>("rb_imd_3")->geometry()), 0);
    const QRect group = control<QWidget>("rg_sonivex")->geometry();
    // The strip covers y 32 to 45. The first radio button starts at y 48, so its yellow caption
    // cannot be counted as the group's.
    EXPECT_GT(yellowIn(QRect(group.topLeft(), QSize(group.width(), 14))), 0) << "the group's caption";
    EXPECT_EQ(yellowIn(control<QWidget>("btn_noiseOnOff")->geometry()), 0);
    // The track bar on its own face, so its tick marks show.
    EXPECT_NE(image.pixel(bar->geometry().right() - 2, bar->geometry().top() + 2) & RGB_MASK, 0u);
}

TEST_F(LayoutTest, FontsAreTheDesignedFamilyOrAStandInAtTheDesignedPixelHeight)
{
    // The expected family is worked out from the fonts installed on the machine running the test,
    // so the test passes with or without the designed font.
    const QString family = formFontFamily([](const QString& f) { return QFontDatabase::hasFamily(f); },
                                          QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    for (const ControlRow& row : CONTROLS) {
        SCOPED_TRACE(row.name);
        const QFont f = control<QWidget>(row.name)->font();
        const int px = std::string(row.name) == "Label3" ? SCALE_FONT_PX : WINDOW_FONT_PX;
        EXPECT_EQ(f.family(), family);
        EXPECT_EQ(f.pixelSize(), px);
        // QFont only repeats what was asked for; QFontInfo tells the size of the font really
        // matched, which can differ when a family does not offer that height.
        EXPECT_EQ(QFontInfo(f).pixelSize(), px);
        EXPECT_FALSE(f.bold());
        EXPECT_FALSE(f.italic());
    }
}

TEST(FormFontFamily, TakesTheFirstInstalledOfTheDesignedAndItsStandInsElseTheDesktopSans)
{
    struct Row {
        QStringList installed;
        QString expected;
    };
    const Row rows[] = {
        {{"MS Sans Serif", "Arial", "DejaVu Sans"}, "MS Sans Serif"},
        {{"DejaVu Sans Condensed", "Arial"}, "Arial"},
        {{"DejaVu Sans Condensed", "DejaVu Sans"}, "DejaVu Sans Condensed"},
        {{"DejaVu Sans"}, "Desktop Sans"},
        {{}, "Desktop Sans"},
    };
    for (const Row& row : rows) {
        const auto installed = [&row](const QString& f) { return row.installed.contains(f); };
        EXPECT_EQ(formFontFamily(installed, "Desktop Sans"), row.expected) << row.installed.join(", ").toStdString();
    }
}

// With the fonts this machine has, no caption is cut off by its control.
TEST_F(LayoutTest, EveryCaptionFitsItsControl)
{
    for (const ControlRow& row : CONTROLS) {
        if (row.caption == nullptr)
            continue;
        SCOPED_TRACE(row.name);
        auto* w = control<QWidget>(row.name);
        // The ampersand marks the access key and is not drawn, so measuring it would make the
        // caption seem wider than it is.
        const QString text = captionOf(w).remove(QLatin1Char('&'));
        const int textWidth = QFontMetrics(w->font()).horizontalAdvance(text);
        // Radio buttons are tested before the general button case because they are
        // QAbstractButtons too, and their circle and its spacing take up part of the width. The
        // group box and the word-wrapped Label3 match no branch, so their width is not checked
        // here.
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            const int indicator = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
                                  radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
            EXPECT_LE(indicator + textWidth, radio->width());
        } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
            EXPECT_LE(textWidth, label->width());
        } else if (qobject_cast<QAbstractButton*>(w)) {
            EXPECT_LE(textWidth, w->width() - 4);
        }
    }
}

TEST_F(LayoutTest, LabelsSizeThemselvesToTheirText)
{
    auto* level = control<QLabel>("Label1");
    const QFontMetrics metrics(level->font());
    // Label1 starts with nine spaces as its text, so its first width is that of nine spaces, not
    // the 27 pixels of its row.
    EXPECT_EQ(level->width(), metrics.horizontalAdvance(QString(9, QLatin1Char(' '))));
    // Moving the bar makes the window write the new position into Label1, which must then shrink
    // or grow to exactly the two digits.
    control<QSlider>("tb_level")->setValue(80);
    EXPECT_EQ(level->text(), "80");
    EXPECT_EQ(level->size(), QSize(metrics.horizontalAdvance("80"), metrics.height()));

    auto* scale = control<QLabel>("Label3");
    // Label3 is the exception: its width stays at 24 so that its text wraps, and only its height
    // follows from the font.
    EXPECT_EQ(scale->width(), 24);
    EXPECT_EQ(scale->height(), scale->heightForWidth(24));
}

TEST_F(LayoutTest, ScaleLabelWrapsOneMarkPerLineWithinItsWidth)
{
    auto* scale = control<QLabel>("Label3");
    EXPECT_TRUE(scale->wordWrap());
    // Repeats the label's wrapping with a layout of its own, because QLabel does not tell where
    // its lines break. Same text, font, width and wrap mode are needed for the result to stand for
    // the label.
    QTextLayout layout(scale->text(), scale->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // createLine gives an invalid line once the text is used up, which ends the loop. Each line
    // needs its width set before its start and length mean anything.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(scale->width());
        // The spaces between the marks end up at the line ends and are trimmed; a line of nothing
        // but spaces is dropped. The two spaces inside the first mark remain.
        const QString text = scale->text().mid(line.textStart(), line.textLength()).trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    layout.endLayout();
    EXPECT_EQ(lines, QStringList({"-  0", "-10", "-20", "-30", "-40", "-50", "-60", "-70", "-80"}));
}

TEST_F(LayoutTest, WindowOpensWhereDesignedWithItsFrameIncludedAndKeepsControlsWhenResized)
{
    showAndActivate();
    EXPECT_EQ(form->windowTitle(), "Sonivex...");
    EXPECT_EQ(form->frameGeometry(), QRect(245, 99, 270, 260));

    form->showMaximized();
    // The window system may carry out a change of state or size later, so each is waited for
    // before the next step builds on it.
    ASSERT_TRUE(waitUntil([this] { return form->isMaximized(); })) << "the window was not maximized";
    form->showNormal();
    form->resize(640, 480);
    ASSERT_TRUE(waitUntil([this] { return form->size() == QSize(640, 480); })) << "the window was not resized";
    // Only positions are compared: the larger window must not move any control, and the labels
    // have sizes of their own.
    for (const ControlRow& row : CONTROLS)
        EXPECT_EQ(control<QWidget>(row.name)->pos(), row.geometry.topLeft()) << row.name;
}

// Tab goes through rg_sonivex, the checked radio button, tb_level and
// btn_noiseOnOff, whichever radio button is checked.
TEST_F(LayoutTest, TabVisitsGroupCheckedRadioTrackBarAndTestButtonOnly)
{
    showAndActivate();
    for (const char* checked : RADIOS) {
        SCOPED_TRACE(checked);
        control<QRadioButton>(checked)->setChecked(true);
        // Each round starts from the group box, so the focus left by the round before does not
        // matter.
        control<QGroupBox>("rg_sonivex")->setFocus(Qt::TabFocusReason);
        QStringList visited{QApplication::focusWidget()->objectName()};
        // Four steps for three further stops: the last must lead back to rg_sonivex, which proves
        // that no other control is in the cycle.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(visited, QStringList({"rg_sonivex", checked, "tb_level", "btn_noiseOnOff", "rg_sonivex"}));
    }
}

TEST_F(LayoutTest, SpeedButtonsAndLabelsNeverTakeFocus)
{
    showAndActivate();
    auto* bar = control<QSlider>("tb_level");
    bar->setFocus();
    // A real click, since the focus policy is what decides whether a click takes the focus from
    // the bar.
    QTest::mouseClick(control<QToolButton>("sbtn_info"), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), bar);
    for (const char* name : {"sbtn_exit", "sbtn_info", "Label1", "Label2", "Label3"})
        EXPECT_EQ(control<QWidget>(name)->focusPolicy(), Qt::NoFocus) << name;
}

} // namespace
} // namespace sonivex::ui::testing
