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

#include "counting_heap.h"
#include "sequence_driver.h"
#include "virtual_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace sonivex::evidence {

class StreamSequence final : public SequenceDriver {
public:
    explicit StreamSequence(std::uint64_t seed);
    ~StreamSequence() override;

private:
    struct Program;

    audio::VirtualWaveDevice& installFreshDevice() override;
    void startProgram();
    void performOwn(SequenceEvent e) override;

    // The user.
    audio::WaveStream& stream() override;
    void pressTest() override;
    std::size_t boxCount() override;
    std::string boxText(std::size_t index) override;
    std::string failureBox(audio::StreamFailure failure) override;
    void selectSignal() override;
    void moveLevel() override;
    void quitAnsweredNo();
    void quitAndRestart() override;
    // The message loop.
    bool deliverOne() override;
    std::size_t waitingNotifications() override;
    // The heap.
    std::optional<audio::StreamFailure> failureBeforeOpen() override;
    std::size_t faultsWaiting() override;
    void armMissingBlock();
    bool blocksHeld() override;
    // Rules.
    void checkProgram(const std::string& at) override;
    std::string programState() override;

    std::unique_ptr<audio::VirtualWaveDevice> currentDevice_;
    CountingHeap heap_;
    std::unique_ptr<Program> program_;
    std::uint32_t expectedVolume_ = 0;
};

} // namespace sonivex::evidence
