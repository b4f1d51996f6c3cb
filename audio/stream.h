// The gapless output stream: two buffers circulating through the device while
// the test runs, then reset, close and release.
//
// Thread contract: every member is called on the UI thread only; device
// notifications reach Dispatch through the window's message handling.
#pragma once

#include "audio/wave.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace sonivex::audio {

inline constexpr std::string_view TEST_ON_CAPTION = "&Test_ON";
inline constexpr std::string_view TEST_OFF_CAPTION = "&Test_OFF";
inline constexpr std::string_view MSG_HANDLE_NOT_NULL = "hWaveOut not NULL!";
inline constexpr std::string_view MSG_NO_MEMORY = "Memory Allocation Error!";
inline constexpr std::string_view MSG_DEVICE_ERROR = "Wave Audio Device Error!";

// What the stream needs of the window that owns it.
class StreamHost {
public:
    virtual ~StreamHost() = default;
    virtual void setTestCaption(std::string_view caption) = 0;
    // Modal box with OK; returns when it is closed (notifications keep coming meanwhile).
    virtual void showMessage(std::string_view text) = 0;
    // Fill one buffer with the signal checked at this moment.
    virtual void fillBuffer(std::uint8_t* buffer) = 0;
    virtual CallbackWindow* callbackWindow() = 0;
    // The default handling every message is passed on to.
    virtual void inheritedDispatch(Message& m) = 0;
};

// The heap step, injectable so a failed allocation can be tested.
struct Heap {
    std::function<void*(std::size_t)> allocate;
    std::function<void(void*)> release;
};
Heap systemHeap();

class WaveStream {
public:
    explicit WaveStream(StreamHost& host, Heap heap = systemHeap());
    ~WaveStream();
    WaveStream(const WaveStream&) = delete;
    WaveStream& operator=(const WaveStream&) = delete;

    void noise_OnOff();
    void OpenWaveOut();
    void StartWaveOut();
    void WomOpen(Message& m);
    void WomDone(Message& m);
    void WomClose(Message& m);
    void Dispatch(Message& m);

    // Shared state, named as the rest of the program knows it.
    bool TestOn = false;
    HWAVEOUT hWaveOut = NULL_HWAVEOUT;
    WaveFormatEx PcmFormat{};
    WaveHdr* WaveHdr1 = nullptr;
    WaveHdr* WaveHdr2 = nullptr;
    char* WaveBuf1 = nullptr;
    char* WaveBuf2 = nullptr;
    WaveHdr* LastHdr = nullptr;
    char* LastData = nullptr;

private:
    // Bookkeeping that gives every state a way back (see stream.cpp); the
    // handlers still go by TestOn and hWaveOut for everything else.
    bool* queuedFlag(const WaveHdr* hdr);
    bool anyQueued() const { return hdr1Queued_ || hdr2Queued_; }
    void writeHeader(WaveHdr* hdr);
    void closeDevice();
    void releaseBlocks();
    void giveBackBlocks();

    StreamHost& host_;
    Heap heap_;
    bool hdr1Queued_ = false;       // written, not yet handed back by MM_WOM_DONE
    bool hdr2Queued_ = false;
    bool awaitingOpen_ = false;     // open accepted, its MM_WOM_OPEN not handled yet
    bool closeAccepted_ = false;    // close accepted, its MM_WOM_CLOSE not handled yet
    bool reopenWhenClosed_ = false; // a start was refused while the device was closing
};

} // namespace sonivex::audio
