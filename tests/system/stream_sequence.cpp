#include "stream_sequence.h"

#include "audio/level.h"
#include "audio/stream.h"
#include "recording_host.h"
#include "synth/synth.h"

#include <array>
#include <string>

namespace sonivex::evidence {

using audio::NULL_HWAVEOUT;
using audio::WaveHdr;

namespace {

using enum SequenceEvent;

// Where the stream has no window around it, quitting is answered in the
// box's loop and every notification can be handled at once; its heap can be
// made to come up short.
constexpr SequenceEvent EVENTS[] = {
    Press, SelectSignal, MoveLevel, PlayBuffer, AdvanceClock, DeliverOne, DeliverSome, DeliverAll,
    FailOpen, RefuseWrite, MissingBlock, LoseDevice, RestoreDevice, QuitAnsweredNo,
    StopAndDrain, StartAgain, QuitAndRestart,
};

constexpr std::array<audio::MMRESULT, 4> FAULT_RESULTS = {audio::MMSYSERR_NOMEM, audio::MMSYSERR_ERROR,
                                                          audio::MMSYSERR_NODRIVER, audio::MMSYSERR_BADDEVICEID};

} // namespace

// What the window holds: its host of the stream (failures shown, fills, the
// TestOn it shows and the message queue), the module's output level and
// stream, and which radio button is checked.
struct StreamSequence::Program {
    explicit Program(CountingHeap& heap) : stream(host, heap.heap()) { host.keepFills = false; }

    audio::testing::RecordingHost host;
    audio::OutputLevel level;
    audio::WaveStream stream;
    synth::Signal checked = synth::Signal::Noise;
    bool quitting = false;
};

StreamSequence::StreamSequence(std::uint64_t seed)
    : SequenceDriver(seed, EVENTS, FAULT_RESULTS),
      heap_([this] { return hasDevice() && device().openHandleCount() > 0; })
{
    replaceDevice();
    startProgram();
}

StreamSequence::~StreamSequence()
{
    program_.reset();
    audio::setWaveBackend(nullptr);
}

audio::VirtualWaveDevice& StreamSequence::installFreshDevice()
{
    currentDevice_ = std::make_unique<audio::VirtualWaveDevice>();
    audio::setWaveBackend(currentDevice_.get());
    return *currentDevice_;
}

void StreamSequence::startProgram()
{
    program_ = std::make_unique<Program>(heap_);
    Program& p = *program_;
    p.host.whileBoxOpen = [this] { boxOpened(audio::failureName(program_->host.failures.back())); };
    p.host.beforeFill = [this](const std::uint8_t* buffer) {
        const audio::WaveStream& s = program_->stream;
        const auto* address = reinterpret_cast<const char*>(buffer);
        const WaveHdr* hdr = address == s.WaveBuf1 ? s.WaveHdr1 : address == s.WaveBuf2 ? s.WaveHdr2 : nullptr;
        check(hdr != nullptr, "a fill went to a buffer the stream does not hold");
        check(hdr == nullptr || (hdr->dwFlags & audio::WHDR_INQUEUE) == 0,
              "a buffer was refilled while the device held its header");
        countFill();
    };
    // The first activation saves the device's volume and presets it.
    p.level.SaveAndPresetVolume(0);
    expectedVolume_ = audio::PRESET_VOLUME;
}

void StreamSequence::performOwn(SequenceEvent e)
{
    switch (e) {
    case MissingBlock: armMissingBlock(); break;
    case QuitAnsweredNo: quitAnsweredNo(); break;
    default: check(false, "the stream sequence drew an event it does not have"); break;
    }
}

// ---- the user ----

audio::WaveStream& StreamSequence::stream()
{
    return program_->stream;
}

void StreamSequence::pressTest()
{
    program_->stream.noise_OnOff();
}

std::size_t StreamSequence::boxCount()
{
    return program_->host.failures.size();
}

std::string StreamSequence::boxText(std::size_t index)
{
    return audio::failureName(program_->host.failures[index]);
}

std::string StreamSequence::failureBox(audio::StreamFailure failure)
{
    return audio::failureName(failure);
}

void StreamSequence::selectSignal()
{
    Program& p = *program_;
    const auto s = static_cast<synth::Signal>(rng().below(synth::SIGNAL_COUNT));
    // Clicking the checked radio button raises nothing.
    if (s == p.checked)
        return;
    p.host.selectSignal(s);
    p.checked = s;
}

void StreamSequence::moveLevel()
{
    const int position = static_cast<int>(rng().below(audio::LEVEL_POSITION_MAX + 1));
    program_->level.applyPosition(position);
    expectedVolume_ = audio::bothChannels(audio::levelVolumeFor(position));
}

void StreamSequence::quitAnsweredNo()
{
    Program& p = *program_;
    const bool testOn = p.stream.TestOn;
    const bool shown = p.host.shownTestOn();
    const std::uint32_t saved = p.level.SavedVolume;
    boxLoop(); // the question's box is open; No closes it
    check(p.stream.TestOn == testOn && p.host.shownTestOn() == shown, "quit answered No changed the test request");
    check(p.level.SavedVolume == saved, "quit answered No changed the saved volume");
}

void StreamSequence::quitAndRestart()
{
    Program& p = *program_;
    // The flag is cleared and the volume left at the level, then the loop
    // ends once the messages already waiting are handled; the caption stays
    // as it was.
    p.quitting = true;
    p.stream.TestOn = false;
    checkInvariants("after the quit");
    for (std::size_t waiting = p.host.window.size(); waiting > 0 && deliverOne(); --waiting) {
    }
    checkInvariants("when the loop ended");
    program_.reset();
    check(heap_.held() == 0, "blocks still held when the program had ended");
    check(device().openHandleCount() == 0, "a device still open when the program had ended");
    replaceDevice();
    startProgram();
}

// ---- the message loop ----

bool StreamSequence::deliverOne()
{
    auto m = program_->host.window.tryPop();
    if (!m)
        return false;
    program_->stream.Dispatch(*m);
    return true;
}

std::size_t StreamSequence::waitingNotifications()
{
    return program_->host.window.size();
}

// ---- the heap ----

std::optional<audio::StreamFailure> StreamSequence::failureBeforeOpen()
{
    if (heap_.refusalArmed())
        return audio::StreamFailure::NoMemory;
    return std::nullopt;
}

std::size_t StreamSequence::faultsWaiting()
{
    return SequenceDriver::faultsWaiting() + (heap_.refusalArmed() ? 1 : 0);
}

void StreamSequence::armMissingBlock()
{
    if (roomForFault() && !heap_.refusalArmed())
        heap_.refuseRequest(rng().below(CountingHeap::BLOCKS_PER_START));
}

bool StreamSequence::blocksHeld()
{
    return heap_.held() > 0;
}

// ---- rules ----

void StreamSequence::checkProgram(const std::string& at)
{
    const Program& p = *program_;
    const audio::WaveStream& s = p.stream;
    for (const std::string& v : heap_.violations())
        check(false, v + at);
    const bool holdsDevice = s.hWaveOut != NULL_HWAVEOUT;
    check(heap_.held() == (holdsDevice ? CountingHeap::BLOCKS_PER_START : 0),
          std::to_string(heap_.held()) + " blocks held with hWaveOut " + (holdsDevice ? "set" : "NULL") + at);
    check(blockAddressesMatchHandle(), "the block addresses do not match hWaveOut" + at);
    check(p.quitting || p.host.shownTestOn() == s.TestOn,
          std::string("the window shows TestOn ") + (p.host.shownTestOn() ? "set" : "clear") + at);
    check(device().volume(0) == expectedVolume_, "device 0's volume is not the one last set" + at);
}

std::string StreamSequence::programState()
{
    return " blocks=" + std::to_string(heap_.held());
}

} // namespace sonivex::evidence
