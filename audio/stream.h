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

namespace sonivex::audio {

// Why a start was abandoned.
enum class StreamFailure {
    HandleNotNull, // hWaveOut is still set
    NoMemory,      // a block could not be obtained
    DeviceError,   // the device refused to open, or went away while playing
};

// What the stream needs of the window that owns it. The stream reports its
// state and its failures; how they are shown is the window's business.
class StreamHost {
public:
    virtual ~StreamHost() = default;
    // TestOn has just been set or cleared by the toggle.
    virtual void testOnChanged(bool testOn) = 0;
    // Tells the user and returns once they have seen it; device notifications
    // may be handled meanwhile, as in a modal box.
    virtual void streamFailed(StreamFailure failure) = 0;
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
    // The device is gone: stop using it, then tell the user once.
    void giveUpGoneDevice();
    void releaseBlocks();
    void giveBackBlocks();

    StreamHost& host_;
    Heap heap_;
    bool hdr1Queued_ = false;       // written, not yet handed back by MM_WOM_DONE
    bool hdr2Queued_ = false;
    bool awaitingOpen_ = false;     // open accepted, its MM_WOM_OPEN not handled yet
    bool closeAccepted_ = false;    // close accepted, its MM_WOM_CLOSE not handled yet
    bool reopenWhenClosed_ = false; // a start was refused while the device was closing
    bool deviceGone_ = false;       // a write was refused with MMSYSERR_NODRIVER; reported
};

} // namespace sonivex::audio
