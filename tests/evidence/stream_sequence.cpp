/*
 * Drives an audio stream through a random, seeded sequence of user actions, device progress and
 * injected faults, and checks after each event that stream, heap and device still agree. An event
 * is drawn by weight, carried out by its handler, and followed by a check of the shared rules;
 * message boxes run a nested loop that plays and delivers further notifications under the same
 * rules. Program, device and armed faults are replaced together, in an order that keeps the
 * pointers between them valid. The first broken rule is stored in the report and ends the run;
 * without one, the run closes by proving that the stream can start and stop again.
 */
#include "stream_sequence.h"

#include "synth/synth.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace sonivex::evidence {

using audio::NULL_HWAVEOUT;
using audio::WaveHdr;

namespace {

// A box's own loop handles a few things; boxes may open inside it, but
// not without end.
constexpr std::size_t MAX_BOX_DEPTH = 3;
// Inclusive: a box draws 0 to 6 steps, so some boxes close with nothing having happened behind
// them.
constexpr std::size_t MAX_STEPS_IN_BOX = 6;
// Faults waiting at once; more would only make starts fail in a row.
constexpr std::size_t MAX_FAULTS_WAITING = 3;
// The distance passed on is drawn from 1 to 4, so a refusal can meet a start's first writes or a
// later refill.
constexpr std::size_t MAX_WRITE_FAULT_DISTANCE = 4;
// A flood of notifications would mean a loop between stream and device.
constexpr std::size_t MAX_WAITING_MESSAGES = 16;
// Bounds the stop's drain at one buffer per round, and multiplied by MAX_WAITING_MESSAGES it also
// bounds deliverAll().
constexpr std::size_t MAX_DRAIN_ROUNDS = 64;
// One more than the two buffers a start queues, so the third one played must have come from a
// refill.
constexpr std::size_t BUFFERS_PLAYED_AFTER_START = 3;
// A streaming start has both of its buffers with the device.
constexpr std::size_t STREAM_BUFFERS = 2;
// "Several" means 2 to 5 here; handling a single notification is an event of its own.
constexpr std::size_t MAX_DELIVERED_AT_ONCE = 5;
// The virtual device keeps every byte it plays; the program is restarted
// on a fresh device before that grows large.
constexpr std::size_t MAX_PLAYED_BYTES_PER_DEVICE = 32u << 20;

constexpr std::array<audio::MMRESULT, 4> FAULT_RESULTS = {audio::MMSYSERR_NOMEM, audio::MMSYSERR_ERROR,
                                                          audio::MMSYSERR_NODRIVER, audio::MMSYSERR_BADDEVICEID};

std::string testCaptionFor(bool testOn)
{
    return std::string(testOn ? audio::TEST_ON_CAPTION : audio::TEST_OFF_CAPTION);
}

} // namespace

// What the window holds: its host of the stream (boxes, fills, the caption
// and the message queue), the module's output level and stream, and which
// radio button is checked.
struct StreamSequence::Program {
    // The stream is handed the host at construction, so host has to stay declared ahead of stream:
    // members are built in declaration order and destroyed in reverse.
    explicit Program(CountingHeap& heap) : stream(host, heap.heap()) { host.keepFills = false; }

    audio::testing::RecordingHost host;
    audio::OutputLevel level;
    audio::WaveStream stream;
    // Mirrors the radio buttons. It starts at Noise for each new program and must change together
    // with the host's selection, or selectSignal() would skip a real change.
    synth::Signal checked = synth::Signal::Noise;
    // Set while the program winds down. It suspends the caption rule, because quitting clears
    // TestOn without touching the caption.
    bool quitting = false;

    std::string caption() const
    {
        // The form description starts the button at "&Test_OFF".
        return host.captions.empty() ? testCaptionFor(false) : host.captions.back();
    }
};

// The values index EVENT_KINDS, so a new event needs an entry at the same place in that table as
// well as a case in perform().
enum class StreamSequence::Event {
    Press,
    SelectSignal,
    MoveLevel,
    PlayBuffer,
    AdvanceClock,
    DeliverOne,
    DeliverSome,
    DeliverAll,
    FailOpen,
    RefuseWrite,
    MissingBlock,
    LoseDevice,
    RestoreDevice,
    QuitAnsweredNo,
    StopAndDrain,
    StartAgain,
    QuitAndRestart,
};

namespace {

struct EventKind {
    const char* name;
    // With the weights adding up to 975, a press (120) comes up about once in eight events and a
    // restart (2) about once in 490.
    unsigned weight; // out of the sum of all weights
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
    {"handle every notification", 80},
    {"next open fails", 15},
    {"a write will be refused", 25},
    {"a heap block will be missing", 15},
    {"device lost", 8},
    {"device back", 20},
    {"quit answered No", 20},
    {"stop and drain", 20},
    {"stop, drain and start again", 10},
    {"quit and restart", 2},
};

constexpr unsigned totalWeight()
{
    unsigned sum = 0;
    for (const EventKind& k : EVENT_KINDS)
        sum += k.weight;
    return sum;
}

} // namespace

// The heap's question reads device_ at the moment it is asked, so it follows every replacement and
// answers false while there is no device. The device must be in place before the program starts,
// because starting presets the volume.
StreamSequence::StreamSequence(std::uint64_t seed)
    : rng_(seed), heap_([this] { return device_ && device_->openHandleCount() > 0; })
{
    report_.seed = seed;
    replaceDevice();
    startProgram();
}

StreamSequence::~StreamSequence()
{
    // The program goes first, while its heap and device still exist. The global backend pointer is
    // then cleared before the device itself is destroyed with the members.
    program_.reset();
    audio::setWaveBackend(nullptr);
}

void StreamSequence::replaceDevice()
{
    // Keeps the total across devices. The division counts whole buffers only, so one played
    // partway when the device is retired is left out.
    if (device_)
        playedOnEarlierDevices_ += device_->playedFrames() / synth::FRAMES_PER_BUFFER;
    // The armed faults refer to the old device, so they are dropped before the assignment below
    // destroys it.
    faults_.reset();
    device_ = std::make_unique<audio::VirtualWaveDevice>();
    faults_ = std::make_unique<ArmedFaults>(*device_);
    audio::setWaveBackend(device_.get());
}

void StreamSequence::startProgram()
{
    program_ = std::make_unique<Program>(heap_);
    Program& p = *program_;
    // Runs while the stream is still inside the call that opened the box, so notifications handled
    // by boxLoop() re-enter the stream.
    p.host.whileBoxOpen = [this] {
        report_.boxesByText[program_->host.boxes.back()]++;
        boxLoop();
    };
    p.host.beforeFill = [this](const std::uint8_t* buffer) {
        const audio::WaveStream& s = program_->stream;
        const auto* address = reinterpret_cast<const char*>(buffer);
        // Finds the header by comparing the fill's address with both buffers; an address matching
        // neither leaves hdr null and fails the first check, and the second then passes so that
        // one fault is not judged twice.
        const WaveHdr* hdr = address == s.WaveBuf1 ? s.WaveHdr1 : address == s.WaveBuf2 ? s.WaveHdr2 : nullptr;
        check(hdr != nullptr, "a fill went to a buffer the stream does not hold");
        check(hdr == nullptr || (hdr->dwFlags & audio::WHDR_INQUEUE) == 0,
              "a buffer was refilled while the device held its header");
        ++report_.fills;
    };
    // The first activation saves the device's volume and presets it.
    p.level.SaveAndPresetVolume();
    // The volume checkInvariants() expects on device 0. Every place here that sets the volume has
    // to update it too.
    expectedVolume_ = audio::PRESET_VOLUME;
}

void StreamSequence::run(std::size_t events)
{
    for (std::size_t i = 0; i < events && !report_.failure; ++i) {
        const Event e = pick();
        perform(e);
        ++report_.events;
        report_.eventsByKind[EVENT_KINDS[static_cast<int>(e)].name]++;
        // This extra restart goes through perform() and its checks but is not counted as an event
        // in the report.
        if (!report_.failure && device_->played().size() > MAX_PLAYED_BYTES_PER_DEVICE)
            perform(Event::QuitAndRestart);
    }
    // Whatever state the random events left behind, the stream must be able to stream once more
    // and then let go of everything.
    if (!report_.failure)
        startAgain();
    if (!report_.failure)
        stopAndDrain();
    report_.buffersPlayed = playedOnEarlierDevices_ + device_->playedFrames() / synth::FRAMES_PER_BUFFER;
}

StreamSequence::Event StreamSequence::pick()
{
    // Walks the table, taking off each weight passed. A draw of 215 loses 120 for the press and 90
    // for the signal, and the remaining 5 is below 70, so the level moves. The draw is below the
    // sum, so the walk ends inside the table.
    std::size_t draw = rng_.below(totalWeight());
    int e = 0;
    while (draw >= EVENT_KINDS[e].weight)
        draw -= EVENT_KINDS[e++].weight;
    return static_cast<Event>(e);
}

void StreamSequence::perform(Event e)
{
    // Noted before the event runs, so a failure's story includes the event that caused it and the
    // state it started from.
    recent_.note(EVENT_KINDS[static_cast<int>(e)].name, state());
    switch (e) {
    case Event::Press: press(); break;
    case Event::SelectSignal: selectSignal(); break;
    case Event::MoveLevel: moveLevel(); break;
    case Event::PlayBuffer: device_->playNextBuffer(); break;
    // From one frame up to two buffers' worth, so the clock can also stop in the middle of a
    // buffer.
    case Event::AdvanceClock: device_->advance(1 + rng_.below(2 * synth::FRAMES_PER_BUFFER)); break;
    case Event::DeliverOne: deliverOne(); break;
    case Event::DeliverSome: deliverSome(2 + rng_.below(MAX_DELIVERED_AT_ONCE - 1)); break;
    case Event::DeliverAll: deliverAll(); break;
    case Event::FailOpen: armOpenFailure(); break;
    case Event::RefuseWrite: armRefusedWrite(); break;
    case Event::MissingBlock: armMissingBlock(); break;
    case Event::LoseDevice: loseDevice(); break;
    case Event::RestoreDevice: restoreDevice(); break;
    case Event::QuitAnsweredNo: quitAnsweredNo(); break;
    case Event::StopAndDrain: stopAndDrain(); break;
    case Event::StartAgain: startAgain(); break;
    case Event::QuitAndRestart: quitAndRestart(); break;
    }
    faults_->catchUp();
    checkInvariants("after the event");
}

// ---- the user ----

void StreamSequence::press()
{
    Program& p = *program_;
    audio::WaveStream& s = p.stream;
    // The prediction below reads which faults are still armed, so they are brought up to date
    // first.
    faults_->catchUp();
    const bool starting = !s.TestOn;
    std::string expectedBox;
    if (starting) {
        // The order decides which box is due when several causes coincide. After a stop that is
        // not yet drained, hWaveOut is still set, so the handle message is expected even with an
        // open failure armed. A refused write is no cause here: with only that armed, no box is
        // expected.
        if (s.hWaveOut != NULL_HWAVEOUT)
            expectedBox = audio::MSG_HANDLE_NOT_NULL;
        else if (heap_.refusalArmed())
            expectedBox = audio::MSG_NO_MEMORY;
        else if (faults_->openArmed() || device_->isLost())
            expectedBox = audio::MSG_DEVICE_ERROR;
    }
    const std::size_t boxesBefore = p.host.boxes.size();

    s.noise_OnOff();

    // Only the first box is compared, since notifications handled while it is open may bring up
    // more.
    const std::string firstBox = p.host.boxes.size() > boxesBefore ? p.host.boxes[boxesBefore] : "";
    check(firstBox == expectedBox, "the press showed \"" + firstBox + "\" where \"" + expectedBox + "\" was due");
    // A stop only withdraws the request. The device is let go later, as the returned buffers are
    // handled, which is what stopAndDrain() waits for.
    if (!starting) {
        check(device_->calls().empty(), "a stop press made a device call");
    } else if (expectedBox.empty()) {
        check(s.hWaveOut != NULL_HWAVEOUT && device_->isOpen(s.hWaveOut), "a start with nothing failing opened no device");
    }
}

void StreamSequence::selectSignal()
{
    Program& p = *program_;
    const auto s = static_cast<synth::Signal>(rng_.below(synth::SIGNAL_COUNT));
    // Clicking the checked radio button raises nothing.
    if (s == p.checked)
        return;
    p.host.selectSignal(s);
    p.checked = s;
}

void StreamSequence::moveLevel()
{
    // The highest position is included, hence the + 1.
    const int position = static_cast<int>(rng_.below(audio::LEVEL_POSITION_MAX + 1));
    program_->level.applyPosition(position);
    expectedVolume_ = audio::bothChannels(audio::levelVolumeFor(position));
}

void StreamSequence::quitAnsweredNo()
{
    Program& p = *program_;
    // Copies are taken before the box opens, because its loop handles notifications that could
    // alter the originals.
    const bool testOn = p.stream.TestOn;
    const std::string caption = p.caption();
    const std::uint32_t saved = p.level.SavedVolume;
    boxLoop(); // the question's box is open; No closes it
    check(p.stream.TestOn == testOn && p.caption() == caption, "quit answered No changed the test request");
    check(p.level.SavedVolume == saved, "quit answered No changed the saved volume");
}

void StreamSequence::quitAndRestart()
{
    Program& p = *program_;
    // The flag first, the volume second, then the loop ends once the messages
    // already waiting are handled; the caption stays as it was.
    p.quitting = true;
    p.stream.TestOn = false;
    audio::waveOutSetVolume(0, p.level.SavedVolume);
    expectedVolume_ = p.level.SavedVolume;
    checkInvariants("after the quit");
    // The number is fixed before the loop, so messages posted during the handling are not
    // delivered: with three waiting and one more arriving, three are handled.
    for (std::size_t waiting = p.host.window.size(); waiting > 0 && deliverOne(); --waiting) {
    }
    checkInvariants("when the loop ended");
    program_.reset();
    check(heap_.held() == 0, "blocks still held when the program had ended");
    check(device_->openHandleCount() == 0, "a device still open when the program had ended");
    // The new device comes before the new program, whose first act is to save and preset that
    // device's volume.
    replaceDevice();
    startProgram();
}

// ---- the message loop ----

bool StreamSequence::deliverOne()
{
    // The message leaves the queue before it is dispatched, so a box opened by the handling cannot
    // deliver it a second time.
    auto m = program_->host.window.tryPop();
    if (!m)
        return false;
    program_->stream.Dispatch(*m);
    return true;
}

void StreamSequence::deliverSome(std::size_t n)
{
    while (n-- > 0 && deliverOne()) {
    }
}

void StreamSequence::deliverAll()
{
    for (std::size_t guard = 0; deliverOne(); ++guard) {
        // The limit is 16 * 64 = 1024. A stream and device that keep feeding each other would
        // otherwise hang the run instead of failing it.
        if (guard > MAX_WAITING_MESSAGES * MAX_DRAIN_ROUNDS) {
            check(false, "notifications keep coming without end");
            return;
        }
    }
}

void StreamSequence::boxLoop()
{
    // At the depth limit the box simply closes without steps, which ends the recursion of boxes
    // opened by notifications handled inside boxes.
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
        // The stream may be halfway through a call here, so it must have brought its handle,
        // blocks and caption into agreement before it shows a box.
        checkInvariants("inside a box");
    }
    --boxDepth_;
}

// ---- faults ----

std::size_t StreamSequence::faultsWaiting() const
{
    // The heap keeps its refusal apart from the device faults; both count towards the same limit
    // and towards the tries in startAgain().
    return faults_->waiting() + (heap_.refusalArmed() ? 1 : 0);
}

void StreamSequence::armOpenFailure()
{
    if (faultsWaiting() < MAX_FAULTS_WAITING && !faults_->openArmed())
        faults_->failNextOpen(FAULT_RESULTS[rng_.below(FAULT_RESULTS.size())]);
}

void StreamSequence::armRefusedWrite()
{
    // Unlike the other two faults, several refused writes may wait at the same time.
    if (faultsWaiting() < MAX_FAULTS_WAITING)
        faults_->failWrite(1 + rng_.below(MAX_WRITE_FAULT_DISTANCE), FAULT_RESULTS[rng_.below(FAULT_RESULTS.size())]);
}

void StreamSequence::armMissingBlock()
{
    // Any one of a start's requests can be refused, so a start may fail with some blocks already
    // in hand and has to give them back.
    if (faultsWaiting() < MAX_FAULTS_WAITING && !heap_.refusalArmed())
        heap_.refuseRequest(rng_.below(CountingHeap::BLOCKS_PER_START));
}

void StreamSequence::loseDevice()
{
    // A lost server hands back what it held; so does this device.
    if (!device_->isLost())
        device_->loseDevice(audio::LostQueue::HandedBack);
}

void StreamSequence::restoreDevice()
{
    if (device_->isLost())
        device_->restoreDevice();
}

// ---- ways back ----

void StreamSequence::stopAndDrain()
{
    if (program_->stream.TestOn)
        press();
    // Alternates between handling what waits and playing one more buffer. With two buffers queued,
    // the first two rounds each play one, and the third handles the last notification and finds
    // both queues empty.
    for (std::size_t round = 0; round < MAX_DRAIN_ROUNDS; ++round) {
        deliverAll();
        if (device_->queuedCount() == 0 && program_->host.window.size() == 0)
            break;
        device_->playNextBuffer();
    }
    faults_->catchUp();
    const audio::WaveStream& s = program_->stream;
    check(program_->host.window.size() == 0 && device_->queuedCount() == 0,
          "the device kept playing or posting after the stop");
    check(s.hWaveOut == NULL_HWAVEOUT, "stopped and drained, but hWaveOut is still set: the stream is stuck");
    check(heap_.held() == 0, "stopped and drained, but blocks are still held");
    check(device_->openHandleCount() == 0, "stopped and drained, but the device is still open");
}

void StreamSequence::startAgain()
{
    stopAndDrain();
    // A lost device would make every start fail without using up a fault, which would break the
    // count of tries below.
    restoreDevice();
    // Every failed try must use up at least one waiting fault.
    for (std::size_t tries = faultsWaiting() + 1; tries > 0 && !report_.failure; --tries) {
        const std::size_t waitingBefore = faultsWaiting();
        press();
        deliverAll();
        faults_->catchUp();
        const audio::WaveStream& s = program_->stream;
        if (s.hWaveOut != NULL_HWAVEOUT && device_->queuedCount(s.hWaveOut) == STREAM_BUFFERS) {
            ++report_.streamingStarts;
            // Playing on could run into a fault still waiting, so the start alone counts as the
            // proof then.
            if (faultsWaiting() > 0)
                return;
            const std::size_t playedBefore = device_->playedFrames();
            for (std::size_t b = 0; b < BUFFERS_PLAYED_AFTER_START; ++b) {
                device_->playNextBuffer();
                deliverAll();
            }
            check(device_->queuedCount(s.hWaveOut) == STREAM_BUFFERS &&
                      device_->playedFrames() == playedBefore + BUFFERS_PLAYED_AFTER_START * synth::FRAMES_PER_BUFFER,
                  "a new start streamed but did not keep playing");
            return;
        }
        // A failed try that used up nothing would fail the same way again. One that did use up a
        // fault is cleared away before the next try.
        check(faultsWaiting() < waitingBefore, "a start with no fault to explain it did not stream: stuck");
        stopAndDrain();
    }
    // Also reached when an earlier check ended the loop; the failure already stored is kept.
    check(false, "no start streamed although every fault was used up");
}

// ---- rules ----

void StreamSequence::checkInvariants(const char* where)
{
    // After a failure the state may be inconsistent, and only the first broken rule is reported.
    if (report_.failure)
        return;
    const Program& p = *program_;
    const audio::WaveStream& s = p.stream;
    const std::string at = std::string(" (") + where + ")";
    for (const std::string& v : heap_.violations())
        check(false, v + at);
    check(device_->openHandleCount() <= 1, "more than one device open" + at);
    const bool holdsDevice = s.hWaveOut != NULL_HWAVEOUT;
    const bool holdsBlocks = s.WaveHdr1 && s.WaveHdr2 && s.WaveBuf1 && s.WaveBuf2;
    const bool holdsNoBlock = !s.WaveHdr1 && !s.WaveHdr2 && !s.WaveBuf1 && !s.WaveBuf2;
    // All or nothing: a full set of blocks while hWaveOut is set, none otherwise. The next check
    // asks the same of the four addresses, so a single stale or missing pointer shows up even when
    // the count is right.
    check(heap_.held() == (holdsDevice ? CountingHeap::BLOCKS_PER_START : 0),
          std::to_string(heap_.held()) + " blocks held with hWaveOut " + (holdsDevice ? "set" : "NULL") + at);
    check(holdsDevice ? holdsBlocks : holdsNoBlock, "the block addresses do not match hWaveOut" + at);
    check(holdsDevice || device_->openHandleCount() == 0, "a device is open that hWaveOut does not name" + at);
    check(device_->bytesChangedWhileQueued() == 0, "a buffer was written while the device held it" + at);
    check(p.quitting || p.caption() == testCaptionFor(s.TestOn), "the caption reads " + p.caption() + at);
    check(device_->volume(0) == expectedVolume_, "device 0's volume is not the one last set" + at);
    check(p.host.window.size() <= MAX_WAITING_MESSAGES, "notifications pile up" + at);
}

void StreamSequence::check(bool ok, const std::string& rule)
{
    // Records the failure without leaving the caller, so code after a check still runs and loops
    // have to test report_.failure themselves. The story is put together at once, while the state
    // that broke the rule is still there.
    if (!ok && !report_.failure)
        report_.failure = recent_.story(report_, rule, state());
}

std::string StreamSequence::state() const
{
    const audio::WaveStream& s = program_->stream;
    std::ostringstream out;
    out << "TestOn=" << s.TestOn << " hWaveOut=" << s.hWaveOut << " blocks=" << heap_.held()
        << " open=" << device_->openHandleCount() << " queued=" << device_->queuedCount()
        << " waiting=" << program_->host.window.size() << " lost=" << device_->isLost()
        << " faults=" << faultsWaiting();
    return out.str();
}

} // namespace sonivex::evidence
