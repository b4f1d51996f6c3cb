// What the stream sequence and the window sequence share: drawing weighted
// random events, the device's clock and faults, handing notifications over
// (also inside the modal boxes' own loops), pressing Test with the box that
// is due, the ways back to a stopped stream and a new start, and the rules
// every program holding a stream must keep. A program fills in how Test is
// pressed and its boxes are read, how a notification reaches it, its own
// events, and its own rules.
//
// Thread contract: one thread.
#pragma once

#include "armed_faults.h"
#include "sequence_report.h"
#include "sequence_rng.h"
#include "virtual_device.h"

#include "audio/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace sonivex::evidence {

// Every event either program may draw; each program names the ones it has.
enum class SequenceEvent {
    Press,
    SelectSignal,
    MoveLevel,
    PlayBuffer,
    AdvanceClock,
    DeliverOne,
    DeliverSome,
    DeliverAll,
    PumpQueue,
    FailOpen,
    RefuseWrite,
    MissingBlock,
    LoseDevice,
    RestoreDevice,
    QuitAnsweredNo,
    Info,
    ExitAnsweredNo,
    CloseAnsweredNo,
    SessionEndAnsweredNo,
    StopAndDrain,
    StartAgain,
    QuitAndRestart,
};

class SequenceDriver {
public:
    // `events` are drawn in proportion to their weights, in this order;
    // refused opens and writes answer with one of `faultResults`. Both must
    // outlive the driver.
    SequenceDriver(std::uint64_t seed, std::span<const SequenceEvent> events,
                   std::span<const audio::MMRESULT> faultResults);
    virtual ~SequenceDriver();
    SequenceDriver(const SequenceDriver&) = delete;
    SequenceDriver& operator=(const SequenceDriver&) = delete;

    // Runs `events` random events, then starts again and stops, expecting
    // a stream that plays and then ends Stopped. Stops early at a broken rule.
    void run(std::size_t events);
    const SequenceReport& report() const { return report_; }

protected:
    // ---- what each program fills in ----

    virtual audio::WaveStream& stream() = 0;
    virtual void pressTest() = 0;
    virtual std::size_t boxCount() = 0;
    virtual std::string boxText(std::size_t index) = 0;
    // The box text by which the program shows a failed start.
    virtual std::string failureBox(audio::StreamFailure failure) = 0;
    // Hands the oldest waiting notification to the program; false if none.
    virtual bool deliverOne() = 0;
    virtual std::size_t waitingNotifications() = 0;
    // Hands over everything waiting and lets the program handle it.
    virtual void settle() { deliverAll(); }
    // The failure a start reports before opening the device, if it will.
    virtual std::optional<audio::StreamFailure> failureBeforeOpen() { return std::nullopt; }
    virtual std::size_t faultsWaiting();
    virtual bool blocksHeld() = 0;
    // Makes a new virtual device, installs it as the backend, returns it.
    virtual audio::VirtualWaveDevice& installFreshDevice() = 0;
    virtual void selectSignal() = 0;
    virtual void moveLevel() = 0;
    // Quits with Yes, checks what the quit leaves, and starts the program
    // anew on a fresh device.
    virtual void quitAndRestart() = 0;
    // The events the shared part does not know.
    virtual void performOwn(SequenceEvent e) = 0;
    // The program's own rules; `at` ends every message.
    virtual void checkProgram(const std::string& at) = 0;
    // Appended to the shared state text.
    virtual std::string programState() = 0;

    // ---- for the programs ----

    SequenceRng& rng() { return rng_; }
    audio::VirtualWaveDevice& device() { return *device_; }
    bool hasDevice() const { return device_ != nullptr; }
    void replaceDevice();
    // Whether one more fault may be armed.
    bool roomForFault();
    void countFill() { ++report_.fills; }
    // A modal box came up: count it and run its loop.
    void boxOpened(const std::string& text);
    void boxLoop();
    void deliverAll();
    // Presses Test and checks the first box the press showed.
    void press();
    // Stop, handle everything, and expect Stopped.
    void stopAndDrain();
    // Then expect a start to stream, allowing only as many failed tries as
    // faults are waiting.
    void startAgain();
    // All four block addresses set when hWaveOut is, none when it is not.
    bool blockAddressesMatchHandle();
    void checkInvariants(const char* where);
    void check(bool ok, const std::string& rule);

private:
    SequenceEvent pick();
    void perform(SequenceEvent e);
    void deliverSome(std::size_t n);
    void armOpenFailure();
    void armRefusedWrite();
    void loseDevice();
    void restoreDevice();
    // Takes in the device's calls since the last look, holding each open to
    // the rule that a device is opened only while the test is requested.
    void takeInCalls();
    std::string state();

    SequenceRng rng_;
    SequenceReport report_;
    std::span<const SequenceEvent> events_;
    std::size_t totalWeight_ = 0;
    std::span<const audio::MMRESULT> faultResults_;
    audio::VirtualWaveDevice* device_ = nullptr; // owned by the program
    std::unique_ptr<ArmedFaults> faults_;
    std::size_t boxDepth_ = 0;
    std::size_t playedOnEarlierDevices_ = 0;
    // "Wave Audio Device Error!" boxes shown, and owed by the calls of the
    // devices replaced so far.
    std::size_t deviceErrorBoxes_ = 0;
    std::size_t deviceErrorsDueEarlier_ = 0;
    RecentEvents recent_;
};

} // namespace sonivex::evidence
