// The real window, TForm1, under a random sequence of events on the virtual
// device: its buttons, radio buttons and track bar clicked and moved, the
// device's notifications held back and handed to the window one, several or
// all at a time (also inside its boxes), device faults, the quit question
// answered No in each of its three ways, and quits answered Yes followed by
// a new start of the program. After every event the window's rules are
// checked. SONIVEX_SEED repeats a run, SONIVEX_WINDOW_EVENTS sets its length.
//
// The heap is the system's here; the stream sequence checks the blocks.
#include "armed_faults.h"
#include "form_fixture.h"
#include "held_device.h"
#include "sequence_report.h"
#include "sequence_rng.h"

#include "audio/level.h"
#include "audio/stream.h"
#include "synth/synth.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <array>
#include <chrono>
#include <deque>
#include <sstream>
#include <utility>

namespace sonivex::evidence {
namespace {

using audio::NULL_HWAVEOUT;
using ui::testing::FormTest;

// Runs the window through a long random sequence and stops at the first broken rule. run() draws
// weighted events with pick(), and perform() carries each out and then calls checkInvariants().
// The device's notifications wait in a HeldDevice until an event or an open box hands them over,
// so they can arrive late, in bunches or in the middle of another action. Every choice comes from
// one seeded generator, which makes a run repeatable. The run ends with a fresh start and a full
// stop, to show that nothing before them left the stream stuck.
constexpr std::uint64_t DEFAULT_SEED = 0x50E1C5'2024;
constexpr std::size_t DEFAULT_EVENTS = 100'000;
constexpr std::size_t MAX_BOX_DEPTH = 3;
constexpr std::size_t MAX_STEPS_IN_BOX = 6;
constexpr std::size_t MAX_FAULTS_WAITING = 3;
// A write fault is armed for one of the next 1 to 4 writes.
constexpr std::size_t MAX_WRITE_FAULT_DISTANCE = 4;
// Checked after each event and box step; also a factor in deliverAll's limit.
constexpr std::size_t MAX_HELD_MESSAGES = 16;
constexpr std::size_t MAX_DRAIN_ROUNDS = 64;
constexpr std::size_t MAX_DELIVERED_AT_ONCE = 5;
constexpr std::size_t BUFFERS_PLAYED_AFTER_START = 3;
// A streaming start has both of its buffers with the device.
constexpr std::size_t STREAM_BUFFERS = 2;
// The rest of the level moves are the bar's own steps, pages and ends.
constexpr unsigned LEVEL_SET_DIRECTLY_PER_1000 = 300;
// The device keeps the bytes it has played, so memory would grow with the run. Past 32 MiB, run()
// restarts the program with a new device.
constexpr std::size_t MAX_PLAYED_BYTES_PER_DEVICE = 32u << 20;

constexpr std::array<audio::MMRESULT, 3> FAULT_RESULTS = {audio::MMSYSERR_NOMEM, audio::MMSYSERR_ERROR,
                                                          audio::MMSYSERR_NODRIVER};

// Object names by which the controls are looked up in the form.
constexpr const char* RADIO_BUTTONS[] = {"rb_noise", "rb_1k_0", "rb_1k_180", "rb_441_sq",
                                         "rb_imd",   "rb_imd_2nd", "rb_imd_3"};
constexpr QAbstractSlider::SliderAction LEVEL_ACTIONS[] = {
    QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderPageStepAdd,
    QAbstractSlider::SliderPageStepSub,   QAbstractSlider::SliderToMinimum,     QAbstractSlider::SliderToMaximum,
};

// The values index EVENT_KINDS, so a new event needs its row at the same place there.
enum class Event {
    Press,
    SelectSignal,
    MoveLevel,
    PlayBuffer,
    AdvanceClock,
    DeliverOne,
    DeliverSome,
    PumpQueue,
    FailOpen,
    RefuseWrite,
    LoseDevice,
    RestoreDevice,
    Info,
    ExitAnsweredNo,
    CloseAnsweredNo,
    SessionEndAnsweredNo,
    StopAndDrain,
    StartAgain,
    QuitAndRestart,
};

// A weight is a share of the total, now 970: a press comes up in about 120 of 970 draws, a restart
// in 2.
struct EventKind {
    const char* name;
    unsigned weight;
};

// In the order of the Event enumeration.
constexpr EventKind EVENT_KINDS[] = {
    {"press Test", 120},
    {"select a signal", 90},
    {"move the level", 70},
    {"device plays a buffer", 150},
    {"device clock runs on", 100},
    {"handle one notification", 150},
    {"handle several notifications", 80},
    {"pump the window's queue", 80},
    {"next open fails", 15},
    {"a write will be refused", 25},
    {"device lost", 8},
    {"device back", 20},
    {"Info box", 10},
    {"Exit answered No", 8},
    {"close answered No", 8},
    {"session end answered No", 4},
    {"stop and drain", 20},
    {"stop, drain and start again", 10},
    {"quit and restart", 2},
};

// Gives pick() its upper bound. A draw below this sum runs out inside the table, so the search
// there needs no bounds check.
constexpr unsigned totalWeight()
{
    unsigned sum = 0;
    for (const EventKind& k : EVENT_KINDS)
        sum += k.weight;
    return sum;
}

class RandomWindow : public FormTest {
protected:
    RandomWindow() : rng_(seedFromEnvironment(DEFAULT_SEED))
    {
        // Reads the seed the same way as the generator did, so the report names the one in use.
        report_.seed = seedFromEnvironment(DEFAULT_SEED);
        replaceDevice();
        // Runs each time the window opens a box. It counts the box under the first line of its
        // text and then lets the device and its notifications go on, as they would behind a real
        // box.
        onBox = [this](const ui::BoxRequest& r) {
            report_.boxesByText[r.text.substr(0, r.text.find('\n'))]++;
            // The answer set for this box is its own, not for boxes opened
            // inside its loop; those take the default answer.
            std::deque<int> mine = std::exchange(answers, {});
            boxLoop();
            answers = std::move(mine);
        };
    }

    // The form belongs to the base class and would outlive held_, which is destroyed first. Ending
    // it here lets its last device calls still find a device; the backend is unset before held_
    // goes.
    ~RandomWindow() override
    {
        // The window's stream may still close its device on the way out.
        form.reset();
        audio::setWaveBackend(nullptr);
    }

    void run(std::size_t events);
    const SequenceReport& report() const { return report_; }

private:
    audio::WaveStream& stream() { return ui::noiseut1::state().stream; }
    // Refers into held_, so a reference kept across replaceDevice() would dangle.
    audio::VirtualWaveDevice& device() { return held_->device; }
    QPushButton* testButton() { return control<QPushButton>("btn_noiseOnOff"); }
    QSlider* levelBar() { return control<QSlider>("tb_level"); }

    void replaceDevice();
    void showWindow();
    void perform(Event e);
    Event pick();

    void press();
    void selectSignal();
    void moveLevel();
    void quitAnsweredNo(Event way);
    void quitAndRestart();
    void deliverSome(std::size_t n);
    void deliverAll();
    void pumpQueue();
    void boxLoop();
    std::size_t faultsWaiting() const { return faults_->waiting(); }
    void stopAndDrain();
    void startAgain();

    void checkInvariants(const char* where);
    void check(bool ok, const std::string& rule);
    std::string state();

    SequenceRng rng_;
    SequenceReport report_;
    std::unique_ptr<HeldDevice> held_;
    // Works on held_'s device, so it is declared after held_ and destroyed before it.
    std::unique_ptr<ArmedFaults> faults_;
    std::size_t boxDepth_ = 0;
    // In whole buffers, added up as each device is replaced.
    std::size_t playedOnEarlierDevices_ = 0;
    RecentEvents recent_;
};

// The played count is saved and the faults are dropped before the old device goes, since both
// depend on it. Between the new HeldDevice and setWaveBackend() the wave layer still points to the
// old one, so no wave call may come in between.
void RandomWindow::replaceDevice()
{
    if (held_)
        playedOnEarlierDevices_ += device().playedFrames() / synth::FRAMES_PER_BUFFER;
    faults_.reset();
    held_ = std::make_unique<HeldDevice>();
    faults_ = std::make_unique<ArmedFaults>(held_->device);
    audio::setWaveBackend(held_.get());
}

void RandomWindow::showWindow()
{
    showAndActivate();
    // A fatal assertion in a helper only leaves that helper. Turning it into a failure of the
    // report is what ends the run.
    check(!::testing::Test::HasFatalFailure(), "the window did not become active");
    check(chooserCalls.size() > 0 && device().volume(0) == audio::PRESET_VOLUME,
          "the first activation did not run the device check");
}

void RandomWindow::run(std::size_t events)
{
    showWindow();
    for (std::size_t i = 0; i < events && !report_.failure; ++i) {
        const Event e = pick();
        perform(e);
        ++report_.events;
        report_.eventsByKind[EVENT_KINDS[static_cast<int>(e)].name]++;
        // This extra restart is not counted as an event, so the test can still compare the number
        // of events with the number asked for.
        if (!report_.failure && device().played().size() > MAX_PLAYED_BYTES_PER_DEVICE)
            perform(Event::QuitAndRestart);
    }
    // The start comes first and is then drained, so the run proves both that the stream can still
    // play and that it lets go of everything.
    if (!report_.failure)
        startAgain();
    if (!report_.failure)
        stopAndDrain();
    report_.buffersPlayed = playedOnEarlierDevices_ + device().playedFrames() / synth::FRAMES_PER_BUFFER;
}

Event RandomWindow::pick()
{
    // Each step takes off the weight of the kind it passes. A draw of 215 becomes 95 after the
    // press (120) and 5 after the signal (90); 5 is below 70, so the level is moved.
    std::size_t draw = rng_.below(totalWeight());
    int e = 0;
    while (draw >= EVENT_KINDS[e].weight)
        draw -= EVENT_KINDS[e++].weight;
    return static_cast<Event>(e);
}

void RandomWindow::perform(Event e)
{
    // Noted before the event runs, so a failure's story shows the state the event met.
    recent_.note(EVENT_KINDS[static_cast<int>(e)].name, state());
    switch (e) {
    case Event::Press: press(); break;
    case Event::SelectSignal: selectSignal(); break;
    case Event::MoveLevel: moveLevel(); break;
    case Event::PlayBuffer: device().playNextBuffer(); break;
    case Event::AdvanceClock: device().advance(1 + rng_.below(2 * synth::FRAMES_PER_BUFFER)); break;
    case Event::DeliverOne: held_->deliverOne(); break;
    case Event::DeliverSome: deliverSome(2 + rng_.below(MAX_DELIVERED_AT_ONCE - 1)); break;
    case Event::PumpQueue: pumpQueue(); break;
    case Event::FailOpen:
        // At most one open fault is armed at a time, while several write faults may wait together,
        // up to the common limit.
        if (faultsWaiting() < MAX_FAULTS_WAITING && !faults_->openArmed())
            faults_->failNextOpen(FAULT_RESULTS[rng_.below(FAULT_RESULTS.size())]);
        break;
    case Event::RefuseWrite:
        if (faultsWaiting() < MAX_FAULTS_WAITING)
            faults_->failWrite(1 + rng_.below(MAX_WRITE_FAULT_DISTANCE),
                               FAULT_RESULTS[rng_.below(FAULT_RESULTS.size())]);
        break;
    case Event::LoseDevice:
        if (!device().isLost())
            device().loseDevice(audio::LostQueue::HandedBack);
        break;
    case Event::RestoreDevice: device().restoreDevice(); break;
    case Event::Info: control<QToolButton>("sbtn_info")->click(); break;
    case Event::ExitAnsweredNo:
    case Event::CloseAnsweredNo:
    case Event::SessionEndAnsweredNo: quitAnsweredNo(e); break;
    case Event::StopAndDrain: stopAndDrain(); break;
    case Event::StartAgain: startAgain(); break;
    case Event::QuitAndRestart: quitAndRestart(); break;
    }
    // Brought up to date before the rules are checked, so that the next event's choices and the
    // reported state count only the faults still waiting.
    faults_->catchUp();
    checkInvariants("after the event");
}

// Works out from the state before the click which box is due, then clicks and compares. A handle
// still set comes first, because such a start is refused before it reaches the device; an armed
// open fault or a lost device matters only after that.
void RandomWindow::press()
{
    audio::WaveStream& s = stream();
    faults_->catchUp();
    const bool starting = !s.TestOn;
    std::string expectedBox;
    if (starting) {
        if (s.hWaveOut != NULL_HWAVEOUT)
            expectedBox = audio::MSG_HANDLE_NOT_NULL;
        else if (faults_->openArmed() || device().isLost())
            expectedBox = audio::MSG_DEVICE_ERROR;
    }
    const std::size_t boxesBefore = boxes.size();

    testButton()->click();

    // Only the first new box is compared. While it is open, boxLoop() may hand over notifications
    // that open further ones.
    const std::string firstBox = boxes.size() > boxesBefore ? boxes[boxesBefore].text : "";
    check(firstBox == expectedBox, "the press showed \"" + firstBox + "\" where \"" + expectedBox + "\" was due");
    if (!starting)
        check(device().calls().empty(), "a stop press made a device call");
    else if (expectedBox.empty())
        check(s.hWaveOut != NULL_HWAVEOUT && device().isOpen(s.hWaveOut), "a start with nothing failing opened no device");
}

void RandomWindow::selectSignal()
{
    control<QRadioButton>(RADIO_BUTTONS[rng_.below(std::size(RADIO_BUTTONS))])->click();
}

void RandomWindow::moveLevel()
{
    QSlider* bar = levelBar();
    // 300 of 1,000 moves jump to any position from 0 to the maximum; the others use the bar's own
    // actions, which also run against its ends.
    if (rng_.chance(LEVEL_SET_DIRECTLY_PER_1000))
        bar->setValue(static_cast<int>(rng_.below(audio::LEVEL_POSITION_MAX + 1)));
    else
        bar->triggerAction(LEVEL_ACTIONS[rng_.below(std::size(LEVEL_ACTIONS))]);
}

// Takes the request, caption and volume before the question and expects them unchanged after the
// No. That holds although the device goes on during the box, because boxLoop() neither clicks a
// button nor moves the level.
void RandomWindow::quitAnsweredNo(Event way)
{
    const audio::WaveStream& s = stream();
    const bool testOn = s.TestOn;
    const QString caption = testButton()->text();
    const std::uint32_t volume = device().volume(0);
    const std::size_t boxesBefore = boxes.size();
    answers = {ui::RESULT_NO};
    switch (way) {
    case Event::ExitAnsweredNo: control<QToolButton>("sbtn_exit")->click(); break;
    case Event::CloseAnsweredNo: check(!form->close(), "the window closed although the answer was No"); break;
    default: check(!form->canEndSession(), "the session may end although the answer was No"); break;
    }
    check(boxes.size() > boxesBefore && boxes[boxesBefore].buttons == ui::BOX_YES_NO, "no quit question was asked");
    check(s.TestOn == testOn && testButton()->text() == caption, "quit answered No changed the test request");
    check(device().volume(0) == volume, "quit answered No changed the volume");
    check(form->isVisible(), "quit answered No hid the window");
}

// The order is that of a real end of the program: the answer Yes, the messages still posted to the
// window, the window's destruction, and only then a new device and a new window. The new form must
// come after replaceDevice(), so that it starts on the new device.
void RandomWindow::quitAndRestart()
{
    answers = {ui::RESULT_YES};
    control<QToolButton>("sbtn_exit")->click();
    const std::uint32_t saved = ui::noiseut1::state().level.SavedVolume;
    check(!stream().TestOn, "quit answered Yes left the test request set");
    check(device().volume(0) == saved, "quit answered Yes did not put the saved volume back");
    // The loop ends once what is waiting is handled. Its end request is
    // dropped here: this process goes on with a new start of the program.
    QCoreApplication::sendPostedEvents(form.get(), ui::WindowMessageEvent::eventType());
    // Queued calls to the application object travel as MetaCall events; one left here would be
    // carried out by a later processEvents().
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    form.reset();
    check(device().openHandleCount() == 0, "a device still open when the window had gone");
    replaceDevice();
    form = std::make_unique<ui::TForm1>();
    showWindow();
}

void RandomWindow::deliverSome(std::size_t n)
{
    // Ends early when nothing is held. The count is unsigned, but it is compared before it is
    // lowered, so wrapping at 0 does no harm.
    while (n-- > 0 && held_->deliverOne()) {
    }
}

void RandomWindow::deliverAll()
{
    // Handling a notification can post more, as a reset and close do, so the loop runs until none
    // is left rather than for a count taken beforehand. The limit is 16 * 64 = 1,024; delivery
    // 1,026 is the first to break it.
    for (std::size_t guard = 0; held_->deliverOne(); ++guard) {
        if (guard > MAX_HELD_MESSAGES * MAX_DRAIN_ROUNDS) {
            check(false, "notifications keep coming without end");
            return;
        }
    }
}

void RandomWindow::pumpQueue()
{
    deliverAll();
    QCoreApplication::processEvents();
}

void RandomWindow::boxLoop()
{
    // A notification handled in here can open another box, whose loop comes back to this method;
    // the depth limit ends that nesting.
    if (boxDepth_ >= MAX_BOX_DEPTH || report_.failure)
        return;
    ++boxDepth_;
    report_.deepestBox = std::max(report_.deepestBox, boxDepth_);
    // Takes 0 to 6 steps, so some boxes are answered at once, with nothing happening meanwhile.
    for (std::size_t steps = rng_.below(MAX_STEPS_IN_BOX + 1); steps > 0 && !report_.failure; --steps) {
        switch (rng_.below(4)) {
        case 0: device().playNextBuffer(); break;
        case 1: device().advance(1 + rng_.below(synth::FRAMES_PER_BUFFER)); break;
        case 2: held_->deliverOne(); break;
        default: deliverAll(); break;
        }
        checkInvariants("inside a box");
    }
    --boxDepth_;
}

// Presses only if the test is on, since a press would otherwise start it. With two buffers queued,
// the first round plays one; the second hands over its done, which makes the stream reset and
// close, and pumpQueue() goes on to the resulting done and close. Then nothing is queued or held
// and the loop ends.
void RandomWindow::stopAndDrain()
{
    if (stream().TestOn)
        press();
    for (std::size_t round = 0; round < MAX_DRAIN_ROUNDS; ++round) {
        pumpQueue();
        if (device().queuedCount() == 0 && held_->heldCount() == 0)
            break;
        device().playNextBuffer();
    }
    faults_->catchUp();
    check(held_->heldCount() == 0 && device().queuedCount() == 0, "the device kept playing or posting after the stop");
    check(stream().hWaveOut == NULL_HWAVEOUT, "stopped and drained, but hWaveOut is still set: the stream is stuck");
    // One block stands for all four, because checkInvariants() requires them to be held or given
    // back together.
    check(stream().WaveHdr1 == nullptr, "stopped and drained, but blocks are still held");
    check(device().openHandleCount() == 0, "stopped and drained, but the device is still open");
}

// Shows that the stream is not stuck. It first drains, so that the next press is a start, and
// brings back a lost device, on which no open succeeds.
void RandomWindow::startAgain()
{
    stopAndDrain();
    device().restoreDevice();
    // Each start that fails must use up at least one fault, so with 2 waiting the third try has to
    // stream.
    for (std::size_t tries = faultsWaiting() + 1; tries > 0 && !report_.failure; --tries) {
        const std::size_t waitingBefore = faultsWaiting();
        press();
        pumpQueue();
        faults_->catchUp();
        const audio::WaveStream& s = stream();
        if (s.hWaveOut != NULL_HWAVEOUT && device().queuedCount(s.hWaveOut) == STREAM_BUFFERS) {
            ++report_.streamingStarts;
            // A fault still waiting could hit a later write, so continued playing can't be
            // demanded; having started is enough.
            if (faultsWaiting() > 0)
                return;
            const std::size_t playedBefore = device().playedFrames();
            for (std::size_t b = 0; b < BUFFERS_PLAYED_AFTER_START; ++b) {
                device().playNextBuffer();
                pumpQueue();
            }
            check(device().queuedCount(s.hWaveOut) == STREAM_BUFFERS &&
                      device().playedFrames() == playedBefore + BUFFERS_PLAYED_AFTER_START * synth::FRAMES_PER_BUFFER,
                  "a new start streamed but did not keep playing");
            return;
        }
        check(faultsWaiting() < waitingBefore, "a start with no fault to explain it did not stream: stuck");
        // A failed start may leave the request set, and the next press would then be a stop.
        // Draining clears it.
        stopAndDrain();
    }
    // Also reached when a failure ended the loop; check() then keeps that first one.
    check(false, "no start streamed although every fault was used up");
}

void RandomWindow::checkInvariants(const char* where)
{
    if (report_.failure)
        return;
    const audio::WaveStream& s = stream();
    const std::string at = std::string(" (") + where + ")";
    check(device().openHandleCount() <= 1, "more than one device open" + at);
    const bool holdsDevice = s.hWaveOut != NULL_HWAVEOUT;
    const bool holdsBlocks = s.WaveHdr1 && s.WaveHdr2 && s.WaveBuf1 && s.WaveBuf2;
    const bool holdsNoBlock = !s.WaveHdr1 && !s.WaveHdr2 && !s.WaveBuf1 && !s.WaveBuf2;
    // The blocks follow the stream's handle and not the device: they stay until the close
    // notification is handled, even though the device is closed by then.
    check(holdsDevice ? holdsBlocks : holdsNoBlock, "the blocks held do not match hWaveOut" + at);
    // The reverse is allowed: hWaveOut may name a device already closed while its notification
    // waits.
    check(holdsDevice || device().openHandleCount() == 0, "a device is open that hWaveOut does not name" + at);
    check(device().bytesChangedWhileQueued() == 0, "a buffer was written while the device held it" + at);
    const QString caption = QString::fromLatin1(s.TestOn ? "&Test_ON" : "&Test_OFF");
    check(testButton()->text() == caption, "the caption reads " + testButton()->text().toStdString() + at);
    const int position = levelBar()->value();
    check(control<QLabel>("Label1")->text() == QString::number(position), "Label1 does not show the level" + at);
    check(device().volume(0) == audio::bothChannels(audio::levelVolumeFor(position)),
          "device 0's volume is not the level's" + at);
    check(held_->heldCount() <= MAX_HELD_MESSAGES, "notifications pile up" + at);
}

// Keeps only the first failure, with the events that led to it, since later ones may just follow
// from it. It doesn't stop the caller; the loops end because they look at report_.failure.
void RandomWindow::check(bool ok, const std::string& rule)
{
    if (!ok && !report_.failure)
        report_.failure = recent_.story(report_, rule, state());
}

std::string RandomWindow::state()
{
    const audio::WaveStream& s = stream();
    std::ostringstream out;
    out << "TestOn=" << s.TestOn << " hWaveOut=" << s.hWaveOut << " open=" << device().openHandleCount()
        << " queued=" << device().queuedCount() << " held=" << held_->heldCount() << " lost=" << device().isLost()
        << " faults=" << faultsWaiting() << " level=" << levelBar()->value();
    return out.str();
}

TEST_F(RandomWindow, KeepsEveryRuleThroughoutARandomSequence)
{
    const std::size_t events = countFromEnvironment("SONIVEX_WINDOW_EVENTS", DEFAULT_EVENTS);
    const auto start = std::chrono::steady_clock::now();
    run(events);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const SequenceReport& r = report();
    printReport("random window run", r, took.count());

    // The message is evaluated only if the check fails, so the empty optional of a good run is
    // never read.
    EXPECT_FALSE(r.failure.has_value()) << *r.failure;
    EXPECT_EQ(r.events, events);
    // Guards against a run that passes because hardly anything played: 100,000 events must play
    // more than 5,000 buffers.
    EXPECT_GT(r.buffersPlayed, events / 20);
}

} // namespace
} // namespace sonivex::evidence
