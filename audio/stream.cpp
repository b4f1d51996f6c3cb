// The wave-output stream.
//
// The handlers go by TestOn and hWaveOut, as the rest of the program expects.
// Going by those alone, three situations would leave the device held forever
// and refuse every later start (HandleNotNull); a little
// bookkeeping (which header the device holds, whether an open or a close is
// still to be reported) gives each a way back:
//
// * Start pressed while the device is closing (after the stop's close,
//   before MM_WOM_CLOSE). The start is still refused and reported, as any
//   start while hWaveOut is set, but it is remembered: MM_WOM_CLOSE gives the
//   blocks back whatever TestOn says, and then, if TestOn is still set, opens
//   the device again. The window already shows TestOn set; this makes it come
//   true, just as a start pressed while stopping (before the close) lets the
//   signal go on.
// * Stop pressed while the device is opening (before MM_WOM_OPEN).
//   MM_WOM_OPEN then finds TestOn clear; nothing is queued, so no MM_WOM_DONE
//   would ever come to stop the device. It is closed right there, and its
//   MM_WOM_CLOSE gives the blocks back.
// * Every queued header dropped because the device refused its write (a
//   full device, a failing driver). When the last header the device held
//   comes back and cannot be queued again, the device is closed and its
//   MM_WOM_CLOSE gives the blocks back. TestOn stays as the user left it
//   (set), as after a failed start: the next press clears the request and the
//   one after opens the device anew. Nothing is reported, as for every other
//   refused wave-output call. The device is not reopened by itself, which
//   would retry a dead device without end.
//
// A device that is gone (a write refused with MMSYSERR_NODRIVER: the server
// ended the stream, or went away) is different: nothing will ever play on
// that handle again, and the listener would hear silence under "&Test_ON"
// with nothing said. At the first such refusal the stream stops using the
// device as a stop would (reset, close; the other header, if still queued,
// comes back and is not refilled), and then reports DeviceError, once per
// device, as a failed open does. The state it leaves is the failed start's:
// TestOn set, and hWaveOut NULL once MM_WOM_CLOSE has given the blocks back.
//
// If a close is refused although the device holds none of our headers, its
// handle is gone and no MM_WOM_CLOSE will come: the blocks are given back at
// once.
//
// The same bookkeeping keeps stray notifications harmless: an MM_WOM_OPEN
// that no open is waiting for, an MM_WOM_DONE for a header the device does not
// hold, and an MM_WOM_CLOSE that no accepted close is waiting for change
// nothing and are only passed on. So no buffer is written while queued and the
// blocks are given back exactly once.
#include "audio/stream.h"

#include "synth/synth.h"

#include <cstdlib>
#include <utility>

namespace sonivex::audio {

namespace {

constexpr std::uint32_t HEADER_BYTES = sizeof(WaveHdr);
constexpr std::size_t BUFFER_BYTES = synth::BUFFER_BYTES;
// No loop flag is set, so the count has no effect; one pass is what it says.
constexpr std::uint32_t HEADER_LOOPS = 1;
// The callback gets no instance data: the window is the only receiver.
constexpr std::uintptr_t NO_INSTANCE_DATA = 0;

void describeBuffer(WaveHdr& hdr, char* buffer)
{
    hdr.lpData = buffer;
    hdr.dwBufferLength = BUFFER_BYTES;
    hdr.dwBytesRecorded = 0;
    hdr.dwUser = 0;
    hdr.dwFlags = 0;
    hdr.dwLoops = HEADER_LOOPS;
    hdr.lpNext = nullptr;
    hdr.reserved = 0;
}

std::uint8_t* samples(char* buffer)
{
    return reinterpret_cast<std::uint8_t*>(buffer);
}

} // namespace

Heap systemHeap()
{
    return {[](std::size_t bytes) { return std::malloc(bytes); }, [](void* block) { std::free(block); }};
}

WaveStream::WaveStream(StreamHost& host, Heap heap)
    : host_(host), heap_(std::move(heap))
{
}

WaveStream::~WaveStream()
{
    // The quit path leaves the device to the end of the process. A backend may
    // still read the buffers from a thread of its own, so take the device down
    // before the blocks go.
    if (hWaveOut == NULL_HWAVEOUT)
        return;
    waveOutReset(hWaveOut);
    waveOutClose(hWaveOut);
    releaseBlocks();
}

void WaveStream::noise_OnOff()
{
    if (!TestOn) {
        TestOn = true;
        host_.testOnChanged(TestOn);
        OpenWaveOut();
    } else {
        TestOn = false;
        host_.testOnChanged(TestOn);
    }
}

void WaveStream::OpenWaveOut()
{
    if (hWaveOut != NULL_HWAVEOUT) {
        // Noted before the report: MM_WOM_CLOSE may be handled while it is shown.
        if (closeAccepted_)
            reopenWhenClosed_ = true;
        host_.streamFailed(StreamFailure::HandleNotNull);
        return;
    }

    WaveHdr1 = static_cast<WaveHdr*>(heap_.allocate(HEADER_BYTES));
    WaveHdr2 = static_cast<WaveHdr*>(heap_.allocate(HEADER_BYTES));
    WaveBuf1 = static_cast<char*>(heap_.allocate(BUFFER_BYTES));
    WaveBuf2 = static_cast<char*>(heap_.allocate(BUFFER_BYTES));
    if (!WaveHdr1 || !WaveHdr2 || !WaveBuf1 || !WaveBuf2) {
        giveBackBlocks();
        host_.streamFailed(StreamFailure::NoMemory);
        return;
    }

    PcmFormat = fixedPcmFormat();
    awaitingOpen_ = true;
    const MMRESULT opened = waveOutOpen(&hWaveOut, WAVE_MAPPER, &PcmFormat, host_.callbackWindow(),
                                        NO_INSTANCE_DATA, CALLBACK_WINDOW);
    if (opened != MMSYSERR_NOERROR) {
        awaitingOpen_ = false;
        giveBackBlocks();
        hWaveOut = NULL_HWAVEOUT;
        host_.streamFailed(StreamFailure::DeviceError);
    }
}

void WaveStream::StartWaveOut()
{
    describeBuffer(*WaveHdr1, WaveBuf1);
    waveOutPrepareHeader(hWaveOut, WaveHdr1, HEADER_BYTES);
    describeBuffer(*WaveHdr2, WaveBuf2);
    waveOutPrepareHeader(hWaveOut, WaveHdr2, HEADER_BYTES);
    host_.fillBuffer(samples(WaveBuf1));
    writeHeader(WaveHdr1);
    host_.fillBuffer(samples(WaveBuf2));
    writeHeader(WaveHdr2);
}

void WaveStream::WomOpen(Message& m)
{
    if (awaitingOpen_) {
        awaitingOpen_ = false;
        if (TestOn) {
            StartWaveOut();
            if (deviceGone_)
                giveUpGoneDevice();
            else if (!anyQueued())
                closeDevice();
        } else {
            closeDevice();
        }
    }
    host_.inheritedDispatch(m);
}

void WaveStream::WomDone(Message& m)
{
    auto* hdr = reinterpret_cast<WaveHdr*>(m.lParam);
    bool* queued = queuedFlag(hdr);
    if (queued && *queued) {
        *queued = false;
        if (TestOn && !deviceGone_) {
            LastHdr = hdr;
            LastData = LastHdr->lpData;
            host_.fillBuffer(samples(LastData));
            writeHeader(LastHdr);
            if (deviceGone_)
                giveUpGoneDevice();
            else if (!anyQueued())
                closeDevice();
        } else {
            waveOutReset(hWaveOut);
            closeDevice();
        }
    }
    host_.inheritedDispatch(m);
}

void WaveStream::WomClose(Message& m)
{
    if (closeAccepted_) {
        closeAccepted_ = false;
        releaseBlocks();
        const bool reopen = reopenWhenClosed_ && TestOn;
        reopenWhenClosed_ = false;
        if (reopen)
            OpenWaveOut();
    }
    host_.inheritedDispatch(m);
}

void WaveStream::Dispatch(Message& m)
{
    switch (m.msg) {
    case MM_WOM_OPEN:
        WomOpen(m);
        break;
    case MM_WOM_CLOSE:
        WomClose(m);
        break;
    case MM_WOM_DONE:
        WomDone(m);
        break;
    default:
        host_.inheritedDispatch(m);
        break;
    }
}

bool* WaveStream::queuedFlag(const WaveHdr* hdr)
{
    if (hdr == nullptr)
        return nullptr;
    if (hdr == WaveHdr1)
        return &hdr1Queued_;
    if (hdr == WaveHdr2)
        return &hdr2Queued_;
    return nullptr;
}

void WaveStream::writeHeader(WaveHdr* hdr)
{
    const MMRESULT written = waveOutWrite(hWaveOut, hdr, HEADER_BYTES);
    *queuedFlag(hdr) = written == MMSYSERR_NOERROR;
    if (written == MMSYSERR_NODRIVER)
        deviceGone_ = true;
}

void WaveStream::giveUpGoneDevice()
{
    // Closed before the report: the box may stay up a long time, and its
    // loop hands over the other header and MM_WOM_CLOSE meanwhile.
    waveOutReset(hWaveOut);
    closeDevice();
    host_.streamFailed(StreamFailure::DeviceError);
}

void WaveStream::closeDevice()
{
    if (closeAccepted_) {
        // Already closed: this call is refused and changes nothing.
        waveOutClose(hWaveOut);
        return;
    }
    closeAccepted_ = true;
    if (waveOutClose(hWaveOut) == MMSYSERR_NOERROR)
        return;
    closeAccepted_ = false;
    if (!anyQueued())
        releaseBlocks();
}

void WaveStream::releaseBlocks()
{
    // Refused once the device has closed; made anyway so a header is never
    // given back prepared to a device that still knows it.
    waveOutUnprepareHeader(hWaveOut, WaveHdr1, HEADER_BYTES);
    waveOutUnprepareHeader(hWaveOut, WaveHdr2, HEADER_BYTES);
    giveBackBlocks();
    hWaveOut = NULL_HWAVEOUT;
    hdr1Queued_ = false;
    hdr2Queued_ = false;
    awaitingOpen_ = false;
    closeAccepted_ = false;
    deviceGone_ = false;
}

void WaveStream::giveBackBlocks()
{
    auto giveBack = [this](auto*& block) {
        if (block != nullptr)
            heap_.release(block);
        block = nullptr;
    };
    giveBack(WaveHdr1);
    giveBack(WaveHdr2);
    giveBack(WaveBuf1);
    giveBack(WaveBuf2);
}

} // namespace sonivex::audio
