/*
 * Drives an audio stream with weighted random events drawn from a seed and checks after each event
 * that the stream, its device and its boxes still agree. run() draws with pick(); perform()
 * carries the event out, itself or through the program's overrides, then takes in the device's
 * calls and checks the invariants. A box the stream opens comes back through boxOpened(), whose
 * loop plays buffers and handles notifications while the call that opened it is unfinished. Rules
 * go through check(), which keeps the first failure, and run() draws no more after it.
 * replaceDevice() must come before run(), which uses the device without a null test.
 */
#include "sequence_driver.h"

#include "synth/synth.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

namespace sonivex::evidence {

using audio::NULL_HWAVEOUT;

namespace {

// A box's own loop handles a few things; boxes may open inside it, but
// not without end.
constexpr std::size_t MAX_BOX_DEPTH = 3;
constexpr std::size_t MAX_STEPS_IN_BOX = 6;
// Faults waiting at once; more would only make starts fail in a row.
constexpr std::size_t MAX_FAULTS_WAITING = 3;
// A refused write is armed 1 to 4 writes ahead, so it can hit a start or a stream already playing.
constexpr std::size_t MAX_WRITE_FAULT_DISTANCE = 4;
// A flood of notifications would mean a loop between stream and device.
constexpr std::size_t MAX_WAITING_MESSAGES = 16;
constexpr std::size_t MAX_DRAIN_ROUNDS = 64;
// One more than the two buffers a start queues: the third can only play if the stream has written
// again.
constexpr std::size_t BUFFERS_PLAYED_AFTER_START = 3;
// A streaming start has both of its buffers with the device.
constexpr std::size_t STREAM_BUFFERS = 2;
constexpr std::size_t MAX_DELIVERED_AT_ONCE = 5;
// The virtual device keeps every byte it plays; the program is restarted
// on a fresh device before that grows large.
constexpr std::size_t MAX_PLAYED_BYTES_PER_DEVICE = 32u << 20;

struct EventKind {
    const char* name;
    unsigned weight; // out of the sum of the weights of a program's events
};

// In the order of the SequenceEvent enumeration.
constexpr EventKind EVENT_KINDS[] = {
    {"press Test", 120},
    {"select a signal", 90},
    {"move the level", 70},
    {"device plays a buffer", 150},
    {"device clock runs on", 100},
    {"handle one notification", 150},
    {"handle several notifications", 80},
    {"handle every notification", 80},
    {"pump the window's queue", 80},
    {"next open fails", 15},
    {"a write will be refused", 25},
    {"a heap block will be missing", 15},
    {"device lost", 8},
    {"device back", 20},
    {"quit answered No", 20},
    {"Info box", 10},
    {"Exit answered No", 8},
    {"close answered No", 8},
    {"session end answered No", 4},
    {"stop and drain", 20},
    {"stop, drain and start again", 10},
    {"quit and restart", 2},
};
// This compares only the number of rows with the last enumerator. Two rows in the wrong order
// still compile, and then events are drawn with each other's weight and reported under each
// other's name.
static_assert(std::size(EVENT_KINDS) == static_cast<std::size_t>(SequenceEvent::QuitAndRestart) + 1);

const EventKind& kindOf(SequenceEvent e)
{
    return EVENT_KINDS[static_cast<std::size_t>(e)];
}

} // namespace

// No device is installed here: installFreshDevice() is virtual, and a call from this constructor
// would not reach the derived class. The derived constructor calls replaceDevice() instead.
SequenceDriver::SequenceDriver(std::uint64_t seed, std::span<const SequenceEvent> events,
                               std::span<const audio::MMRESULT> faultResults)
    : rng_(seed), events_(events), faultResults_(faultResults)
{
    report_.seed = seed;
    for (SequenceEvent e : events_)
        totalWeight_ += kindOf(e).weight;
}

SequenceDriver::~SequenceDriver() = default;

void SequenceDriver::replaceDevice()
{
    // The report's totals span all devices of a run, so what the old device played is added up
    // before it goes.
    if (device_)
        playedOnEarlierDevices_ += device_->playedFrames() / synth::FRAMES_PER_BUFFER;
    // deviceErrorBoxes_ is not reset with the device, so the errors due on the old one are carried
    // over too; otherwise takeInCalls() would find more boxes than were due.
    if (faults_) {
        faults_->catchUp();
        deviceErrorsDueEarlier_ += faults_->deviceErrorsDue();
    }
    // The faults were built on the old device, which installFreshDevice() may destroy, so they go
    // first.
    faults_.reset();
    device_ = &installFreshDevice();
    faults_ = std::make_unique<ArmedFaults>(*device_);
}

void SequenceDriver::run(std::size_t events)
{
    for (std::size_t i = 0; i < events && !report_.failure; ++i) {
        const SequenceEvent e = pick();
        perform(e);
        ++report_.events;
        report_.eventsByKind[kindOf(e).name]++;
        // This extra restart is not counted in report_.events, which stays the number of events
        // drawn.
        if (!report_.failure && device_->played().size() > MAX_PLAYED_BYTES_PER_DEVICE)
            perform(SequenceEvent::QuitAndRestart);
    }
    // After any sequence the stream must still be able to start, play and stop cleanly; a stream
    // left stuck by the last events is found here.
    if (!report_.failure)
        startAgain();
    if (!report_.failure)
        stopAndDrain();
    report_.buffersPlayed = playedOnEarlierDevices_ + device_->playedFrames() / synth::FRAMES_PER_BUFFER;
}

SequenceEvent SequenceDriver::pick()
{
    std::size_t draw = rng_.below(totalWeight_);
    std::size_t i = 0;
    // Walks the weights until the draw falls inside one. With press 120, select 90 and level 70 in
    // front, a draw of 250 leaves 130, then 40, and 40 is below 70: move the level.
    while (draw >= kindOf(events_[i]).weight)
        draw -= kindOf(events_[i++]).weight;
    return events_[i];
}

void SequenceDriver::perform(SequenceEvent e)
{
    // Noted before the event runs, so that the story of a failure includes the event that caused
    // it and the state it started from.
    recent_.note(kindOf(e).name, state());
    switch (e) {
    case SequenceEvent::Press: press(); break;
    case SequenceEvent::SelectSignal: selectSignal(); break;
    case SequenceEvent::MoveLevel: moveLevel(); break;
    case SequenceEvent::PlayBuffer: device_->playNextBuffer(); break;
    // From one frame to two whole buffers, so the clock can stop inside a buffer or run past the
    // end of one.
    case SequenceEvent::AdvanceClock: device_->advance(1 + rng_.below(2 * synth::FRAMES_PER_BUFFER)); break;
    case SequenceEvent::DeliverOne: deliverOne(); break;
    case SequenceEvent::DeliverSome: deliverSome(2 + rng_.below(MAX_DELIVERED_AT_ONCE - 1)); break;
    case SequenceEvent::DeliverAll: deliverAll(); break;
    case SequenceEvent::FailOpen: armOpenFailure(); break;
    case SequenceEvent::RefuseWrite: armRefusedWrite(); break;
    case SequenceEvent::LoseDevice: loseDevice(); break;
    case SequenceEvent::RestoreDevice: restoreDevice(); break;
    case SequenceEvent::StopAndDrain: stopAndDrain(); break;
    case SequenceEvent::StartAgain: startAgain(); break;
    case SequenceEvent::QuitAndRestart: quitAndRestart(); break;
    default: performOwn(e); break;
    }
    takeInCalls();
    checkInvariants("after the event");
}

// ---- the user ----

void SequenceDriver::press()
{
    // Works out from the state before the press which box is due, then compares. The causes are
    // tried in order: a handle still set, a failure before the open, then an open that the device
    // refuses.
    audio::WaveStream& s = stream();
    // Empties the list of calls, so that what calls() holds after the press was made by the press
    // itself.
    takeInCalls();
    const bool starting = !s.TestOn;
    std::optional<audio::StreamFailure> expectedFailure;
    if (starting) {
        if (s.hWaveOut != NULL_HWAVEOUT)
            expectedFailure = audio::StreamFailure::HandleNotNull;
        else if (auto early = failureBeforeOpen())
            expectedFailure = early;
        else if (faults_->openArmed() || device_->isLost())
            expectedFailure = audio::StreamFailure::DeviceError;
    }
    const std::string expectedBox = expectedFailure ? failureBox(*expectedFailure) : "";
    const std::size_t boxesBefore = boxCount();

    pressTest();

    // Only the first new box is compared: the loop inside it may handle notifications that open
    // further boxes.
    const std::string firstBox = boxCount() > boxesBefore ? boxText(boxesBefore) : "";
    check(firstBox == expectedBox, "the press showed \"" + firstBox + "\" where \"" + expectedBox + "\" was due");
    // A stop press only clears the request. The device is closed later, once its buffers have come
    // back, as stopAndDrain() checks.
    if (!starting)
        check(device_->calls().empty(), "a stop press made a device call");
    else if (expectedBox.empty())
        check(s.hWaveOut != NULL_HWAVEOUT && device_->isOpen(s.hWaveOut), "a start with nothing failing opened no device");
}

// ---- the message loop ----

void SequenceDriver::deliverSome(std::size_t n)
{
    while (n-- > 0 && deliverOne()) {
    }
}

void SequenceDriver::deliverAll()
{
    // Handling one notification may cause another, so the number waiting at the start is no bound.
    // The limit is 16 * 64 = 1024, and the guard passes it at the 1026th delivery.
    for (std::size_t guard = 0; deliverOne(); ++guard) {
        if (guard > MAX_WAITING_MESSAGES * MAX_DRAIN_ROUNDS) {
            check(false, "notifications keep coming without end");
            return;
        }
    }
}

void SequenceDriver::boxOpened(const std::string& text)
{
    report_.boxesByText[text]++;
    if (text == failureBox(audio::StreamFailure::DeviceError))
        ++deviceErrorBoxes_;
    boxLoop();
}

void SequenceDriver::boxLoop()
{
    // Handling a notification here can open another box and re-enter this method. Boxes at depths
    // 1 to 3 run a loop; a fourth returns at once.
    if (boxDepth_ >= MAX_BOX_DEPTH || report_.failure)
        return;
    ++boxDepth_;
    report_.deepestBox = std::max(report_.deepestBox, boxDepth_);
    // The box is modal: the user cannot press anything, but the device plays
    // on and its notifications are handled by the box's loop.
    for (std::size_t steps = rng_.below(MAX_STEPS_IN_BOX + 1); steps > 0 && !report_.failure; --steps) {
        switch (rng_.below(4)) {
        case 0: device_->playNextBuffer(); break;
        case 1: device_->advance(1 + rng_.below(synth::FRAMES_PER_BUFFER)); break;
        case 2: deliverOne(); break;
        default: deliverAll(); break;
        }
        // The rules must hold here as well, although the stream is still in the middle of the call
        // that opened the box.
        checkInvariants("inside a box");
    }
    --boxDepth_;
}

// ---- faults ----

std::size_t SequenceDriver::faultsWaiting()
{
    return faults_->waiting();
}

bool SequenceDriver::roomForFault()
{
    return faultsWaiting() < MAX_FAULTS_WAITING;
}

void SequenceDriver::armOpenFailure()
{
    // One open failure at a time. When there is no room the event does nothing, yet still counts
    // as an event.
    if (roomForFault() && !faults_->openArmed())
        faults_->failNextOpen(faultResults_[rng_.below(faultResults_.size())]);
}

void SequenceDriver::armRefusedWrite()
{
    if (roomForFault())
        faults_->failWrite(1 + rng_.below(MAX_WRITE_FAULT_DISTANCE), faultResults_[rng_.below(faultResults_.size())]);
}

void SequenceDriver::loseDevice()
{
    // A lost server hands back what it held; so does this device.
    if (!device_->isLost())
        device_->loseDevice(audio::LostQueue::HandedBack);
}

void SequenceDriver::restoreDevice()
{
    if (device_->isLost())
        device_->restoreDevice();
}

// ---- ways back ----

void SequenceDriver::stopAndDrain()
{
    // Pressing with TestOn clear would start the stream instead of stopping it.
    if (stream().TestOn)
        press();
    // Each round handles what is waiting before it plays the next buffer. With two buffers queued
    // and none written again, rounds 0 and 1 play one each, and round 2 handles the last
    // notification and leaves.
    for (std::size_t round = 0; round < MAX_DRAIN_ROUNDS; ++round) {
        settle();
        if (device_->queuedCount() == 0 && waitingNotifications() == 0)
            break;
        device_->playNextBuffer();
    }
    takeInCalls();
    check(waitingNotifications() == 0 && device_->queuedCount() == 0,
          "the device kept playing or posting after the stop");
    check(stream().hWaveOut == NULL_HWAVEOUT, "stopped and drained, but hWaveOut is still set: the stream is stuck");
    check(!blocksHeld(), "stopped and drained, but blocks are still held");
    check(device_->openHandleCount() == 0, "stopped and drained, but the device is still open");
}

void SequenceDriver::startAgain()
{
    // With the stream stopped and the device back, only the armed faults can still make a start
    // fail. With two waiting, at most three presses are needed: two that fail and one that
    // streams.
    stopAndDrain();
    restoreDevice();
    // Every failed try must use up at least one waiting fault.
    for (std::size_t tries = faultsWaiting() + 1; tries > 0 && !report_.failure; --tries) {
        const std::size_t waitingBefore = faultsWaiting();
        press();
        settle();
        takeInCalls();
        const audio::WaveStream& s = stream();
        if (s.hWaveOut != NULL_HWAVEOUT && device_->queuedCount(s.hWaveOut) == STREAM_BUFFERS) {
            ++report_.streamingStarts;
            // A fault still waiting could stop the stream while it plays, so playing on is only
            // checked when none is left. Either way the stream is left running.
            if (faultsWaiting() > 0)
                return;
            const std::size_t playedBefore = device_->playedFrames();
            for (std::size_t b = 0; b < BUFFERS_PLAYED_AFTER_START; ++b) {
                device_->playNextBuffer();
                settle();
            }
            check(device_->queuedCount(s.hWaveOut) == STREAM_BUFFERS &&
                      device_->playedFrames() == playedBefore + BUFFERS_PLAYED_AFTER_START * synth::FRAMES_PER_BUFFER,
                  "a new start streamed but did not keep playing");
            return;
        }
        check(faultsWaiting() < waitingBefore, "a start with no fault to explain it did not stream: stuck");
        // Clears a request that the failed start left set, so that the next press is a start
        // again.
        stopAndDrain();
    }
    // Also reached when the loop ended on an earlier failure; check() then keeps that one and
    // ignores this.
    check(false, "no start streamed although every fault was used up");
}

// ---- rules ----

// TestOn changes only at a press or a quit. Every press takes in the calls
// made before it, and a quit's calls go with its device, so TestOn now is
// what it was at each call taken in here.
//
// A device error is shown for each refused open and once for each device
// that went away under a playing stream (the box comes within the call that
// found it gone), whether a press, a notification or a box's loop led to it.
void SequenceDriver::takeInCalls()
{
    // The calls are looked at before catchUp(), since press() counts on an empty list once this
    // method is done.
    const bool opened = std::ranges::any_of(device_->calls(),
                                            [](const audio::WaveCall& c) { return c.op == audio::WaveOp::Open; });
    check(stream().TestOn || !opened,
          "the device was opened while TestOn was clear: the stream plays although no test is requested");
    faults_->catchUp();
    const std::size_t due = deviceErrorsDueEarlier_ + faults_->deviceErrorsDue();
    check(deviceErrorBoxes_ == due, std::to_string(deviceErrorBoxes_) + " device error boxes shown where " +
                                        std::to_string(due) + " were due: a lost device went unreported or "
                                                              "was reported more than once");
}

bool SequenceDriver::blockAddressesMatchHandle()
{
    // All four blocks or none: a partial set fails whether or not the handle is set.
    const audio::WaveStream& s = stream();
    const bool holdsBlocks = s.WaveHdr1 && s.WaveHdr2 && s.WaveBuf1 && s.WaveBuf2;
    const bool holdsNoBlock = !s.WaveHdr1 && !s.WaveHdr2 && !s.WaveBuf1 && !s.WaveBuf2;
    return s.hWaveOut != NULL_HWAVEOUT ? holdsBlocks : holdsNoBlock;
}

void SequenceDriver::checkInvariants(const char* where)
{
    if (report_.failure)
        return;
    const audio::WaveStream& s = stream();
    const std::string at = std::string(" (") + where + ")";
    check(device_->openHandleCount() <= 1, "more than one device open" + at);
    check(s.hWaveOut != NULL_HWAVEOUT || device_->openHandleCount() == 0, "a device is open that hWaveOut does not name" + at);
    check(device_->bytesChangedWhileQueued() == 0, "a buffer was written while the device held it" + at);
    check(waitingNotifications() <= MAX_WAITING_MESSAGES, "notifications pile up" + at);
    checkProgram(at);
}

void SequenceDriver::check(bool ok, const std::string& rule)
{
    // Only the first failure is kept, as later ones may just follow from it. The caller is not
    // stopped, so code after a failed check still runs.
    if (!ok && !report_.failure)
        report_.failure = recent_.story(report_, rule, state());
}

std::string SequenceDriver::state()
{
    const audio::WaveStream& s = stream();
    std::ostringstream out;
    // programState() is appended as it stands and has to bring its own leading space.
    out << "TestOn=" << s.TestOn << " hWaveOut=" << s.hWaveOut << " open=" << device_->openHandleCount()
        << " queued=" << device_->queuedCount() << " waiting=" << waitingNotifications()
        << " lost=" << device_->isLost() << " faults=" << faultsWaiting() << programState();
    return out.str();
}

} // namespace sonivex::evidence
