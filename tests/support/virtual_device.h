// A wave-output device that exists only in memory, for tests. It keeps the
// backends' contract (audio/wave_contract.h), but nothing happens on its own: queued
// buffers play only when the test moves the clock (advance, playNextBuffer),
// and every notification is posted synchronously, inside the call that causes
// it, to the callback window given at open.
//
// It records every call with its arguments and result, and every byte it
// plays; faults can be injected (open fails, a write refused, device lost).
//
// Thread contract: not thread-safe; the test's thread makes every call.
//
// Device lost: from loseDevice() on, the device count is 0, open and write
// fail with MMSYSERR_NODRIVER (after the contract's argument checks, as a
// real backend's do) and nothing plays any more. prepare, unprepare,
// reset and close keep working, so a stream can still shut down: reset hands
// back what is queued and close posts MM_WOM_CLOSE. Whether the headers that
// were queued at the loss come back by themselves is the test's choice
// (LostQueue). restoreDevice() ends the loss; handles opened before it stay
// unable to play.
#pragma once

#include "audio/wave.h"
#include "audio/wave_contract.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace sonivex::audio {

enum class WaveOp { GetNumDevs, GetVolume, SetVolume, Open, Prepare, Unprepare, Write, Reset, Close };
std::string_view waveOpName(WaveOp op);

// One call as the device saw it, with its result. `handle` is the handle
// passed in (for Open: the handle given out, 0 on failure); `deviceId` is set
// for GetVolume, SetVolume and Open, `size` for the header calls, `volume` for
// SetVolume (the value given) and GetVolume (the value returned).
struct WaveCall {
    WaveOp op;
    HWAVEOUT handle = NULL_HWAVEOUT;
    const WaveHdr* hdr = nullptr;
    std::uint32_t deviceId = 0;
    std::uint32_t size = 0;
    std::uint32_t volume = 0;
    MMRESULT result = MMSYSERR_NOERROR;
};

// What happens to the headers queued when the device is lost.
enum class LostQueue {
    Kept,      // stay queued and never play; a reset still hands them back
    HandedBack // come back at once, each by MM_WOM_DONE, in order
};

class VirtualWaveDevice : public WaveBackend {
public:
    static constexpr std::uint32_t FULL_VOLUME = 0xFFFFFFFFu;

    explicit VirtualWaveDevice(std::uint32_t deviceCount = 1);

    std::uint32_t getNumDevs() override;
    MMRESULT getVolume(std::uint32_t deviceId, std::uint32_t* volume) override;
    MMRESULT setVolume(std::uint32_t deviceId, std::uint32_t volume) override;
    MMRESULT open(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                  CallbackWindow* window, std::uintptr_t instance, std::uint32_t flags) override;
    MMRESULT prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) override;
    MMRESULT unprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) override;
    MMRESULT write(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) override;
    MMRESULT reset(HWAVEOUT h) override;
    MMRESULT close(HWAVEOUT h) override;
    // The path the test set, the same for an open handle and for a new
    // stream. Refused for an unknown handle, and with MMSYSERR_NODRIVER while
    // the device is lost.
    MMRESULT getOutputPath(HWAVEOUT h, OutputPath* path) override;
    void requestDeviceRate(std::uint32_t rateHz) override { requestedRateHz_ = rateHz; }
    // The device rate last asked for through requestDeviceRate; 0: none.
    std::uint32_t requestedRateHz() const { return requestedRateHz_; }

    // --- the test's clock ---
    // Plays up to `frames` frames from the queues of the open handles, buffers
    // in write order, posting MM_WOM_DONE for each one finished. Returns the
    // number of buffers finished.
    std::size_t advance(std::size_t frames);
    // Plays the rest of the oldest buffer queued on the lowest open handle
    // that has one. False when nothing is queued.
    bool playNextBuffer();

    // --- faults ---
    // Device 0's volume stays as it was; further devices come at full.
    void setDeviceCount(std::uint32_t count);
    // The next open returns `result` (non-zero) in place of any check, hands
    // out no handle and posts nothing.
    void failNextOpen(MMRESULT result = MMSYSERR_NOMEM);
    // The n-th write from now that reaches an open handle (1 = the next one)
    // returns `result` in place of the other checks and queues nothing.
    void failWrite(std::size_t nth, MMRESULT result = MMSYSERR_NOMEM);
    void loseDevice(LostQueue queued);
    void restoreDevice();
    void setOutputPath(const OutputPath& path) { outputPath_ = path; }

    // --- what the test can look at ---
    const std::vector<WaveCall>& calls() const { return calls_; }
    std::vector<WaveCall> callsOf(WaveOp op) const;
    void clearCalls() { calls_.clear(); }
    // Every byte played, in playing order, as it was in the buffer at the moment it played.
    const std::vector<std::uint8_t>& played() const { return played_; }
    std::size_t playedFrames() const;
    // How many bytes of a queued buffer changed between its write and its playing.
    std::size_t bytesChangedWhileQueued() const { return bytesChangedWhileQueued_; }
    std::uint32_t volume(std::uint32_t deviceId = 0) const { return volumes_.at(deviceId); }
    void setStoredVolume(std::uint32_t deviceId, std::uint32_t volume) { volumes_.at(deviceId) = volume; }
    std::size_t openHandleCount() const { return handles_.size(); }
    std::size_t queuedCount() const;
    std::size_t queuedCount(HWAVEOUT h) const;
    bool isOpen(HWAVEOUT h) const { return handles_.find(h) != nullptr; }
    bool isLost() const { return lost_; }
    // The format of the last successful open.
    std::optional<WaveFormatEx> lastOpenFormat() const { return lastOpenFormat_; }

private:
    static std::uint32_t volumeDevices(std::uint32_t deviceCount);

    struct Queued {
        WaveHdr* hdr;
        std::size_t playedBytes;
        std::vector<std::uint8_t> atWrite; // the buffer as it was written
    };
    struct Handle {
        CallbackWindow* window;
        bool canPlay; // false once the device was lost while it was open
        std::deque<Queued> queue;
    };

    MMRESULT log(WaveCall call);
    // Prepare and unprepare: the handle, the contract's check, and the
    // header's flags where it passes.
    MMRESULT headerCall(WaveOp op, HWAVEOUT h, WaveHdr* hdr, std::uint32_t size,
                        MMRESULT (*check)(const WaveHdr*, std::uint32_t), void (*mark)(WaveHdr&));
    // Whether there is a device to open: none while lost.
    MMRESULT deviceResult(std::uint32_t deviceId) const;
    void handBackAll(HWAVEOUT h);
    // Plays at most `frames` frames of h's oldest buffer; true when it finished.
    bool playFrom(HWAVEOUT h, Handle& handle, std::size_t& frames);

    std::uint32_t deviceCount_;
    std::vector<std::uint32_t> volumes_;
    HandleTable<Handle> handles_;
    std::vector<WaveCall> calls_;
    std::vector<std::uint8_t> played_;
    std::size_t bytesChangedWhileQueued_ = 0;
    std::optional<WaveFormatEx> lastOpenFormat_;
    std::optional<MMRESULT> openFault_;
    OutputPath outputPath_;
    std::uint32_t requestedRateHz_ = 0;
    std::map<std::size_t, MMRESULT> writeFaults_; // keyed by the write's number
    std::size_t writesSeen_ = 0;
    bool lost_ = false;
};

} // namespace sonivex::audio
