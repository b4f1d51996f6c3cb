// Events reach their handlers by name, at the moments the window promises:
// buttons and access keys, radio buttons only when they become checked, the
// track bar after its position is stored.
#include "form_fixture.h"

#include "audio/level.h"
#include "audio/stream.h"
#include "synth/synth.h"
#include "ui/event_bindings.h"
#include "ui/window_texts.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <stdexcept>

namespace sonivex::ui::testing {
namespace {

using synth::Signal;

// Compares the fields exactly, without a tolerance: the two sides are either copies of one state
// or results of the same selection, so even the phases have to match.
bool sameGenerator(const synth::Generator& a, const synth::Generator& b)
{
    return a.FreqL == b.FreqL && a.FreqR == b.FreqR && a.PhaseL == b.PhaseL && a.PhaseR == b.PhaseR &&
           a.Gain == b.Gain && a.RandomState == b.RandomState;
}

// Selects on a fresh generator, while the window's own has usually been disturbed first. A match
// therefore also shows that the selection replaces the old frequencies and phases instead of
// building on them.
synth::Generator afterSelecting(Signal s)
{
    synth::Generator g;
    synth::select(g, s);
    return g;
}

// A state no selection produces, so a handler that ran shows.
void disturb(synth::Generator& g)
{
    // Both channels get the same odd frequency and a phase other than zero, so a selection that
    // resets just one channel still shows.
    g.FreqL = g.FreqR = 12'345;
    g.PhaseL = g.PhaseR = 1.25;
}

struct RadioRow {
    const char* name;
    Signal signal;
};
// Serves in two ways: each row is clicked in turn, and after an arrow key the row is looked up by
// the name of the button that was reached.
const RadioRow RADIO_SIGNALS[] = {
    {"rb_noise", Signal::Noise},          {"rb_441_sq", Signal::Square441}, {"rb_1k_0", Signal::Sine1050},
    {"rb_1k_180", Signal::Sine1050Antiphase}, {"rb_imd", Signal::Imd60_7000},
    {"rb_imd_2nd", Signal::Imd5000_6000}, {"rb_imd_3", Signal::Imd8000_9000},
};

using EventsTest = FormTest;

TEST_F(EventsTest, SpeedButtonsRunExitAndInfoAndTheTestButtonRunsTheToggle)
{
    showAndActivate();
    // The device check at the first activation has shown its own notice; dropping it lets the
    // indexes below start at zero.
    boxes.clear();

    QTest::mouseClick(control<QToolButton>("sbtn_info"), Qt::LeftButton);
    QTest::mouseClick(control<QToolButton>("sbtn_exit"), Qt::LeftButton); // answered No
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, INFO_TEXT);
    EXPECT_EQ(boxes[0].buttons, BOX_OK);
    EXPECT_EQ(boxes[1].text, QUIT_TEXT);
    EXPECT_EQ(boxes[1].buttons, BOX_YES_NO);

    auto* test = control<QPushButton>("btn_noiseOnOff");
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(test->text(), "&Test_ON");
    EXPECT_TRUE(noiseut1::state().stream.TestOn);
    // The click opened the device once; a toggle run twice would not leave one open handle and the
    // ON text together.
    EXPECT_EQ(device.openHandleCount(), 1u);
}

// An access key clicks its button as an animated click, a moment later.
TEST_F(EventsTest, AccessKeysEITRunTheirButtons)
{
    showAndActivate();
    boxes.clear();
    QTest::keyClick(form.get(), Qt::Key_I, Qt::AltModifier);
    // The next key waits until this box has been asked, because the click comes later and the
    // order of the boxes is checked below.
    EXPECT_TRUE(waitUntil([this] { return boxes.size() == 1; }));
    QTest::keyClick(form.get(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([this] { return boxes.size() == 2; }));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{std::string(INFO_TEXT), std::string(QUIT_TEXT)}));

    auto* test = control<QPushButton>("btn_noiseOnOff");
    QTest::keyClick(form.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([test] { return test->text() == "&Test_ON"; }));
    // The same key must work in both states, since the caption changes but keeps T as its access
    // key.
    QTest::keyClick(form.get(), Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([test] { return test->text() == "&Test_OFF"; }));
}

TEST_F(EventsTest, ARadioButtonRunsItsSelectionOnceWhenItBecomesChecked)
{
    showAndActivate();
    for (const RadioRow& row : RADIO_SIGNALS) {
        SCOPED_TRACE(row.name);
        // Start from another button so this one becomes checked by the click.
        control<QRadioButton>(row.signal == Signal::Imd8000_9000 ? "rb_noise" : "rb_imd_3")->setChecked(true);
        synth::Generator& g = noiseut1::state().generator;
        // Done after the other button was checked, because that button's own selection would
        // overwrite the disturbed values. The copy below is then the state right before the click.
        disturb(g);
        const synth::Generator before = g;

        QTest::mouseClick(control<QRadioButton>(row.name), Qt::LeftButton);
        // The noise button has no handler: the generator stays as it was.
        EXPECT_TRUE(sameGenerator(g, row.signal == Signal::Noise ? before : afterSelecting(row.signal)));

        // The whole record is compared, so a second button left checked fails just as a missing
        // check does.
        const synth::SignalChecks expected = synth::checksFor(row.signal);
        const synth::SignalChecks checked = form->checkedSignals();
        EXPECT_EQ(std::memcmp(&checked, &expected, sizeof checked), 0) << "exactly this one is checked";

        // A click on the button already checked raises nothing.
        disturb(g);
        // Taken after the second disturbance. If the repeated click ran the selection again, the
        // frequency of 12,345 would be gone and the comparison would fail.
        const synth::Generator disturbed = g;
        QTest::mouseClick(control<QRadioButton>(row.name), Qt::LeftButton);
        EXPECT_TRUE(sameGenerator(g, disturbed));
        EXPECT_TRUE(control<QRadioButton>(row.name)->isChecked());
    }
}

TEST_F(EventsTest, ArrowKeysMoveTheCheckAndRunTheNewButtonsSelection)
{
    showAndActivate();
    auto* noise = control<QRadioButton>("rb_noise");
    // The arrow key moves focus and check together, starting from the button that has the focus.
    noise->setFocus(Qt::TabFocusReason);
    disturb(noiseut1::state().generator);
    QTest::keyClick(noise, Qt::Key_Down);
    // Which button comes next depends on the layout, so the test asks where the focus went instead
    // of naming a button.
    auto* now = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now, noise);
    EXPECT_TRUE(now->isChecked());
    EXPECT_FALSE(noise->isChecked());
    // Finds the selection that belongs to the button reached. The noise row cannot match here, as
    // that button was ruled out above.
    for (const RadioRow& row : RADIO_SIGNALS) {
        if (now->objectName() == row.name) {
            EXPECT_TRUE(sameGenerator(noiseut1::state().generator, afterSelecting(row.signal))) << row.name;
        }
    }
}

// Clicks the groove a little below (+1) or above (-1) the thumb.
void clickTrack(QSlider* bar, int direction)
{
    // Uses the bar's present value, so the thumb is found where it is now and must be worked out
    // again after each move.
    const QStyleOptionSlider opt = sliderOption(bar, bar->value());
    const QRect groove = bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
    const QRect handle = bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
    // Ten pixels past the thumb's edge lands on the groove and not on the thumb, which would start
    // a drag instead of a page step. The bar is vertical, so only y depends on the direction.
    const int y = direction > 0 ? handle.bottom() + 10 : handle.top() - 10;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(groove.center().x(), y));
}

// One way of moving the bar: where it starts, what the user does, and where it must end up.
struct BarMove {
    const char* what;
    int from;
    std::function<void(QSlider*)> move;
    int to;
};

// The level handler reads the bar itself, so what it sets proves it ran
// after the position was stored.
TEST_F(EventsTest, TrackBarMovesByOneOrTwoDownwardAndReportsTheStoredPosition)
{
    showAndActivate();
    auto* bar = control<QSlider>("tb_level");
    auto* label = control<QLabel>("Label1");
    // An arrow moves by 1 and a page key or a click on the track by 2, so 10 becomes 11 or 12
    // going down and 9 or 8 going up. The top is 0 and the end is 80, and a move past the top
    // stays at 0.
    const BarMove moves[] = {
        {"Down arrow", 10, [](QSlider* b) { QTest::keyClick(b, Qt::Key_Down); }, 11},
        {"Up arrow", 10, [](QSlider* b) { QTest::keyClick(b, Qt::Key_Up); }, 9},
        {"Page Down", 10, [](QSlider* b) { QTest::keyClick(b, Qt::Key_PageDown); }, 12},
        {"Page Up", 10, [](QSlider* b) { QTest::keyClick(b, Qt::Key_PageUp); }, 8},
        {"Up arrow at the top", 0, [](QSlider* b) { QTest::keyClick(b, Qt::Key_Up); }, 0},
        {"End", 10, [](QSlider* b) { QTest::keyClick(b, Qt::Key_End); }, 80},
        {"click on the track below the thumb", 10, [](QSlider* b) { clickTrack(b, +1); }, 12},
        {"click on the track above the thumb", 10, [](QSlider* b) { clickTrack(b, -1); }, 8},
    };
    for (const BarMove& m : moves) {
        SCOPED_TRACE(m.what);
        // Each row sets its own start, so a failed row does not shift the ones after it.
        bar->setValue(m.from);
        bar->setFocus();
        device.clearCalls();
        m.move(bar);
        EXPECT_EQ(bar->value(), m.to);
        // For the Down arrow from 10, a handler that ran too early would leave the label of 10
        // here while the bar stands at 11.
        EXPECT_EQ(label->text().toStdString(), audio::levelLabel(m.to));
        EXPECT_EQ(device.volume(0), audio::bothChannels(audio::levelVolumeFor(m.to)));
    }
}

TEST(EventBindings, ARowNamingAMissingControlOrHandlerFailsLoudly)
{
    QWidget form;
    form.setObjectName("Form1");
    auto* button = new QToolButton(&form);
    button->setObjectName("sbtn_exit");
    // Each of the three tables has one thing wrong and the rest valid, so each throw can be put
    // down to that one cause.
    const EventBinding missingControl[] = {{"sbtn_nope", EventKind::Click, "close"}};
    const EventBinding missingHandler[] = {{"sbtn_exit", EventKind::Click, "NoSuchHandler"}};
    // Control and handler both exist here; it is the change event that does not fit a tool button.
    const EventBinding wrongEvent[] = {{"sbtn_exit", EventKind::Change, "close"}};
    EXPECT_THROW(bindEvents(form, missingControl), std::logic_error);
    EXPECT_THROW(bindEvents(form, missingHandler), std::logic_error);
    EXPECT_THROW(bindEvents(form, wrongEvent), std::logic_error);

    // The handler is found by its name, and close is a slot that QWidget already has, so a plain
    // widget can serve as the form.
    const EventBinding closeOnClick[] = {{"sbtn_exit", EventKind::Click, "close"}};
    form.show();
    bindEvents(form, closeOnClick);
    button->click();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace sonivex::ui::testing
