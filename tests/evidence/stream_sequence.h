// A long random sequence of what can happen to the stream: presses of Test,
// signal and level changes, the device playing, notifications handled one,
// several or all at a time (also inside the modal boxes' own loops), faults
// of the device and of the heap, a lost device, the quit question answered
// No, and program restarts. After every event the stream's rules are
// checked; the run stops at the first one broken.
//
// The program is stood in for by the stream's own test host, the output
// level and a counting heap, on the virtual device, as the window wires
// them; the window itself is driven by the window sequence.
//
// Thread contract: one thread.
#pragma once

#include "armed_faults.h"
#include "counting_heap.h"
#include "sequence_report.h"
#include "sequence_rng.h"

#include "audio/level.h"
#include "audio/stream.h"
#include "audio/virtual_device.h"
#include "recording_host.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sonivex::evidence {

class StreamSequence {
public:
    explicit StreamSequence(std::uint64_t seed);
    ~StreamSequence();

    // Runs `events` random events, then stops the stream and checks that it
    // ends Stopped and can start again. Stops early at a broken rule.
    void run(std::size_t events);
    const SequenceReport& report() const { return report_; }

private:
    struct Program;
    enum class Event;

    void startProgram();
    void replaceDevice();
    void perform(Event e);
    Event pick();

    // The user's gestures and the quit paths.
    void press();
    void selectSignal();
    void moveLevel();
    void quitAnsweredNo();
    void quitAndRestart();
    // The device's clock and the message loop.
    bool deliverOne();
    void deliverSome(std::size_t n);
    void deliverAll();
    void boxLoop();
    // Faults.
    void armOpenFailure();
    void armRefusedWrite();
    void armMissingBlock();
    void loseDevice();
    void restoreDevice();
    // Stop, handle everything, and expect Stopped; then expect a start to
    // stream, allowing only as many failed tries as faults are waiting.
    void stopAndDrain();
    void startAgain();

    void checkInvariants(const char* where);
    void check(bool ok, const std::string& rule);
    std::string state() const;
    std::size_t faultsWaiting() const;

    SequenceRng rng_;
    SequenceReport report_;
    std::unique_ptr<audio::VirtualWaveDevice> device_;
    std::unique_ptr<ArmedFaults> faults_;
    CountingHeap heap_;
    std::unique_ptr<Program> program_;
    std::uint32_t expectedVolume_ = 0;
    std::size_t boxDepth_ = 0;
    std::size_t playedOnEarlierDevices_ = 0;
    RecentEvents recent_;
};

} // namespace sonivex::evidence
