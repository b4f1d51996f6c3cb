// The real window, TForm1, under a random sequence of events on the virtual
// device: its buttons, radio buttons and track bar clicked and moved, the
// device's notifications held back and handed to the window one, several or
// all at a time (also inside its boxes), device faults, the quit question
// answered No in each of its three ways, and quits answered Yes followed by
// a new start of the program. After every event the window's rules are
// checked. SONIVEX_SEED repeats a run, SONIVEX_WINDOW_EVENTS sets its length.
//
// The heap is the system's here; the stream sequence checks the blocks.
#include "form_fixture.h"
#include "held_device.h"
#include "sequence_driver.h"
#include "sequence_report.h"
#include "sequence_rng.h"

#include "audio/level.h"
#include "audio/stream.h"
#include "ui/window_texts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <array>
#include <chrono>
#include <deque>
#include <utility>

namespace sonivex::evidence {
namespace {

using ui::testing::FormTest;
using enum SequenceEvent;

constexpr std::uint64_t DEFAULT_SEED = 0x50E1C5'2024;
constexpr std::size_t DEFAULT_EVENTS = 100'000;
// The rest of the level moves are the bar's own steps, pages and ends.
constexpr unsigned LEVEL_SET_DIRECTLY_PER_1000 = 300;

// The window handles its notifications through Qt's queue, has an Info box,
// and asks its quit question in three ways.
constexpr SequenceEvent EVENTS[] = {
    Press, SelectSignal, MoveLevel, PlayBuffer, AdvanceClock, DeliverOne, DeliverSome, PumpQueue,
    FailOpen, RefuseWrite, LoseDevice, RestoreDevice, Info,
    ExitAnsweredNo, CloseAnsweredNo, SessionEndAnsweredNo,
    StopAndDrain, StartAgain, QuitAndRestart,
};

constexpr std::array<audio::MMRESULT, 3> FAULT_RESULTS = {audio::MMSYSERR_NOMEM, audio::MMSYSERR_ERROR,
                                                          audio::MMSYSERR_NODRIVER};

constexpr const char* RADIO_BUTTONS[] = {"rb_noise", "rb_1k_0", "rb_1k_180", "rb_441_sq",
                                         "rb_imd",   "rb_imd_2nd", "rb_imd_3"};
constexpr QAbstractSlider::SliderAction LEVEL_ACTIONS[] = {
    QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderPageStepAdd,
    QAbstractSlider::SliderPageStepSub,   QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum,
};

class RandomWindow : public FormTest, public SequenceDriver {
protected:
    RandomWindow() : SequenceDriver(seedFromEnvironment(DEFAULT_SEED), EVENTS, FAULT_RESULTS)
    {
        replaceDevice();
        onBox = [this](const ui::BoxRequest& r) {
            // The answer set for this box is its own, not for boxes opened
            // inside its loop; those take the default answer.
            std::deque<int> mine = std::exchange(answers, {});
            boxOpened(r.text.substr(0, r.text.find('\n')));
            answers = std::move(mine);
        };
    }

    ~RandomWindow() override
    {
        // The window's stream may still close its device on the way out.
        form.reset();
        audio::setWaveBackend(nullptr);
    }

    // The driver's device, not the fixture's own.
    using SequenceDriver::device;

    void showWindow();

private:
    QPushButton* testButton() { return control<QPushButton>("btn_noiseOnOff"); }
    QSlider* levelBar() { return control<QSlider>("tb_level"); }

    void quitAnsweredNo(SequenceEvent way);

    audio::WaveStream& stream() override { return ui::noiseut1::state().stream; }
    void pressTest() override { testButton()->click(); }
    std::size_t boxCount() override { return boxes.size(); }
    std::string boxText(std::size_t index) override { return boxes[index].text; }
    std::string failureBox(audio::StreamFailure failure) override { return std::string(ui::failureText(failure)); }
    bool deliverOne() override { return held_->deliverOne(); }
    std::size_t waitingNotifications() override { return held_->heldCount(); }
    void settle() override;
    bool blocksHeld() override { return stream().WaveHdr1 != nullptr; }
    audio::VirtualWaveDevice& installFreshDevice() override;
    void selectSignal() override;
    void moveLevel() override;
    void quitAndRestart() override;
    void performOwn(SequenceEvent e) override;
    void checkProgram(const std::string& at) override;
    std::string programState() override { return " level=" + std::to_string(levelBar()->value()); }

    std::unique_ptr<HeldDevice> held_;
};

audio::VirtualWaveDevice& RandomWindow::installFreshDevice()
{
    held_ = std::make_unique<HeldDevice>();
    audio::setWaveBackend(held_.get());
    return held_->device;
}

void RandomWindow::showWindow()
{
    showAndActivate();
    check(!::testing::Test::HasFatalFailure(), "the window did not become active");
    check(chooserCalls.size() > 0 && device().volume(0) == audio::PRESET_VOLUME,
          "the first activation did not run the device check");
}

void RandomWindow::performOwn(SequenceEvent e)
{
    switch (e) {
    case PumpQueue: settle(); break;
    case Info: control<QToolButton>("sbtn_info")->click(); break;
    case ExitAnsweredNo:
    case CloseAnsweredNo:
    case SessionEndAnsweredNo: quitAnsweredNo(e); break;
    default: check(false, "the window sequence drew an event it does not have"); break;
    }
}

void RandomWindow::selectSignal()
{
    control<QRadioButton>(RADIO_BUTTONS[rng().below(std::size(RADIO_BUTTONS))])->click();
}

void RandomWindow::moveLevel()
{
    QSlider* bar = levelBar();
    if (rng().chance(LEVEL_SET_DIRECTLY_PER_1000))
        bar->setValue(static_cast<int>(rng().below(audio::LEVEL_POSITION_MAX + 1)));
    else
        bar->triggerAction(LEVEL_ACTIONS[rng().below(std::size(LEVEL_ACTIONS))]);
}

void RandomWindow::quitAnsweredNo(SequenceEvent way)
{
    const audio::WaveStream& s = stream();
    const bool testOn = s.TestOn;
    const QString caption = testButton()->text();
    const std::uint32_t volume = device().volume(0);
    const std::size_t boxesBefore = boxes.size();
    answers = {ui::RESULT_NO};
    switch (way) {
    case ExitAnsweredNo: control<QToolButton>("sbtn_exit")->click(); break;
    case CloseAnsweredNo: check(!form->close(), "the window closed although the answer was No"); break;
    default: check(!form->canEndSession(), "the session may end although the answer was No"); break;
    }
    check(boxes.size() > boxesBefore && boxes[boxesBefore].buttons == ui::BOX_YES_NO, "no quit question was asked");
    check(s.TestOn == testOn && testButton()->text() == caption, "quit answered No changed the test request");
    check(device().volume(0) == volume, "quit answered No changed the volume");
    check(form->isVisible(), "quit answered No hid the window");
}

void RandomWindow::quitAndRestart()
{
    answers = {ui::RESULT_YES};
    const std::uint32_t level = device().volume(0);
    control<QToolButton>("sbtn_exit")->click();
    check(!stream().TestOn, "quit answered Yes left the test request set");
    check(device().volume(0) == level, "quit answered Yes changed the volume of a stream still playing");
    // The loop ends once what is waiting is handled. Its end request is
    // dropped here: this process goes on with a new start of the program.
    QCoreApplication::sendPostedEvents(form.get(), ui::WindowMessageEvent::eventType());
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    form.reset();
    check(device().openHandleCount() == 0, "a device still open when the window had gone");
    replaceDevice();
    form = std::make_unique<ui::TForm1>();
    showWindow();
}

void RandomWindow::settle()
{
    deliverAll();
    QCoreApplication::processEvents();
}

void RandomWindow::checkProgram(const std::string& at)
{
    const audio::WaveStream& s = stream();
    check(blockAddressesMatchHandle(), "the blocks held do not match hWaveOut" + at);
    const QString caption = QString::fromLatin1(s.TestOn ? "&Test_ON" : "&Test_OFF");
    check(testButton()->text() == caption, "the caption reads " + testButton()->text().toStdString() + at);
    const int position = levelBar()->value();
    check(control<QLabel>("Label1")->text() == QString::number(position), "Label1 does not show the level" + at);
    check(device().volume(0) == audio::bothChannels(audio::levelVolumeFor(position)),
          "device 0's volume is not the level's" + at);
}

TEST_F(RandomWindow, KeepsEveryRuleThroughoutARandomSequence)
{
    const std::size_t events = countFromEnvironment("SONIVEX_WINDOW_EVENTS", DEFAULT_EVENTS);
    const auto start = std::chrono::steady_clock::now();
    showWindow();
    run(events);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const SequenceReport& r = report();
    printReport("random window run", r, took.count());

    EXPECT_FALSE(r.failure.has_value()) << *r.failure;
    EXPECT_EQ(r.events, events);
    EXPECT_GT(r.buffersPlayed, events / 20);
}

} // namespace
} // namespace sonivex::evidence
