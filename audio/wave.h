// Sonivex's own wave-output layer: the small set of operations, records and
// notifications the stream, level and device check rely on, with pluggable
// backends (PulseAudio for the program, a virtual device in tests/support for
// the tests). What every backend checks and posts alike is in wave_contract.h.
//
// Thread contract
// ---------------
// * Every waveOut*/acm* function below is called from the UI thread only.
// * A backend may run threads of its own (the PulseAudio main loop). Such a
//   thread never touches module state or widgets: the only thing it does
//   towards the program is CallbackWindow::postMessage, which must be safe to
//   call from any thread and must deliver the message later, on the UI
//   thread, through the window's dispatcher (also inside a modal dialog's
//   nested event loop).
// * A backend posts MM_WOM_OPEN once after a successful open, one MM_WOM_DONE
//   per written header (also for headers handed back by a reset), and
//   MM_WOM_CLOSE after a successful close, as the last notification of that
//   handle. Handles are never reused; a call with a closed or unknown handle
//   returns MMSYSERR_INVALHANDLE and has no effect.
// * MM_WOM_PATHCHANGED goes only to the window named by
//   waveOutWatchOutputPath, never to a handle's window: what
//   waveOutGetOutputPath says may have changed. One is posted at a time:
//   the next only after the path was asked for again.
#pragma once

#include "audio/output_path.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sonivex::audio {

using MMRESULT = std::uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// 32-bit handle value; 0 is "no handle".
using HWAVEOUT = std::uint32_t;
inline constexpr HWAVEOUT NULL_HWAVEOUT = 0;

inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr std::uint32_t CALLBACK_WINDOW = 0x00010000u;

inline constexpr std::uint32_t MM_WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t MM_WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t MM_WOM_DONE = 0x3BD;
// Our own addition, in the application's range (WM_APP): the server's graph
// or a sink changed, so a report on screen may no longer be true.
inline constexpr std::uint32_t MM_WOM_PATHCHANGED = 0x8000;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// Header flags.
inline constexpr std::uint32_t WHDR_DONE = 0x01;
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

// The wave header: eight fields in the platform's order. Address fields are
// pointer-sized, so on x86-64 the record is 48 bytes; callers pass
// sizeof(WaveHdr) where the size is asked for.
struct WaveHdr {
    char* lpData;
    std::uint32_t dwBufferLength;
    std::uint32_t dwBytesRecorded;
    std::uintptr_t dwUser;
    std::uint32_t dwFlags;
    std::uint32_t dwLoops;
    WaveHdr* lpNext;
    std::uintptr_t reserved;
};

// The 18-byte format record, packed as the platform lays it out.
struct __attribute__((packed)) WaveFormatEx {
    std::uint16_t wFormatTag;
    std::uint16_t nChannels;
    std::uint32_t nSamplesPerSec;
    std::uint32_t nAvgBytesPerSec;
    std::uint16_t nBlockAlign;
    std::uint16_t wBitsPerSample;
    std::uint16_t cbSize;
};
static_assert(sizeof(WaveFormatEx) == 18);

// A window message: number and two parameters (for MM_WOM_DONE, lParam is the
// header's address), plus the result slot the dispatcher may write.
struct Message {
    std::uint32_t msg = 0;
    std::uintptr_t wParam = 0;
    std::uintptr_t lParam = 0;
    std::intptr_t result = 0;
};

// Where a device's notifications go. postMessage may be called from any
// thread; the implementation queues the message for the UI thread.
class CallbackWindow {
public:
    virtual ~CallbackWindow() = default;
    virtual void postMessage(const Message& m) = 0;
};

// What a backend implements: the operations above, with the same contract.
class WaveBackend {
public:
    virtual ~WaveBackend() = default;
    virtual std::uint32_t getNumDevs() = 0;
    virtual MMRESULT getVolume(std::uint32_t deviceId, std::uint32_t* volume) = 0;
    virtual MMRESULT setVolume(std::uint32_t deviceId, std::uint32_t volume) = 0;
    virtual MMRESULT open(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                          CallbackWindow* window, std::uintptr_t instance, std::uint32_t flags) = 0;
    virtual MMRESULT prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) = 0;
    virtual MMRESULT unprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) = 0;
    virtual MMRESULT write(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) = 0;
    virtual MMRESULT reset(HWAVEOUT h) = 0;
    virtual MMRESULT close(HWAVEOUT h) = 0;
    // Where an open handle's stream plays, or with NULL_HWAVEOUT where a new
    // stream would play, as far as the backend has seen; never waits.
    virtual MMRESULT getOutputPath(HWAVEOUT h, OutputPath* path) = 0;
    // The device rate streams opened from now on ask the server for while
    // they play; 0: none. Held in memory only, for this run.
    virtual void requestDeviceRate(std::uint32_t rateHz) = 0;
    // Where MM_WOM_PATHCHANGED goes from now on; null: nowhere. Once this
    // returns, nothing more is posted to the window named before. A backend
    // that cannot see the path change says nothing.
    virtual void watchOutputPath(CallbackWindow* /*window*/) {}
};

// The backend the waveOut* calls go to. Set once at start-up (or by a test),
// on the UI thread; not owned. With none set, every call fails and the
// device count is 0.
void setWaveBackend(WaveBackend* backend);

// The window told of path changes (WaveBackend::watchOutputPath), kept across
// backends: each backend set from now on is told it too. The backend it
// replaces is not told (it may be gone): one that lives on after it was
// replaced, while the window goes, must be told null by its owner. UI
// thread, like setWaveBackend.
void waveOutWatchOutputPath(CallbackWindow* window);

// Installs a backend for as long as the object lives.
class ScopedWaveBackend {
public:
    explicit ScopedWaveBackend(WaveBackend& backend) { setWaveBackend(&backend); }
    ~ScopedWaveBackend() { setWaveBackend(nullptr); }
    ScopedWaveBackend(const ScopedWaveBackend&) = delete;
    ScopedWaveBackend& operator=(const ScopedWaveBackend&) = delete;
};

std::uint32_t waveOutGetNumDevs();
MMRESULT waveOutGetVolume(std::uint32_t deviceId, std::uint32_t* volume);
MMRESULT waveOutSetVolume(std::uint32_t deviceId, std::uint32_t volume);
MMRESULT waveOutOpen(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                     CallbackWindow* window, std::uintptr_t instance, std::uint32_t flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size);
MMRESULT waveOutWrite(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size);
MMRESULT waveOutReset(HWAVEOUT h);
MMRESULT waveOutClose(HWAVEOUT h);
// Our own addition to the platform's set: what the server does with the
// samples on their way to the device (see OutputPath).
MMRESULT waveOutGetOutputPath(HWAVEOUT h, OutputPath* path);

// A PCM record with block alignment and byte rate worked out.
WaveFormatEx pcmFormat(std::uint32_t rateHz, std::uint16_t bits, std::uint16_t channels);
// The fixed stream format: PCM, 44,100 Hz, 16-bit, stereo.
WaveFormatEx fixedPcmFormat();

// Format chooser: a modal dialog over the owner window that starts on *pwfx,
// writes the confirmed format into it (at most cbwfx bytes) and returns 0 on
// confirm, non-zero on cancel or failure. The UI installs the dialog.
// A confirmed format's rate becomes the device rate the backend's streams
// ask for (WaveBackend::requestDeviceRate): the device then runs at the
// confirmed rate while the signal plays. Cancel or failure asks for none.
inline constexpr std::uint32_t ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT = 0x40;
inline constexpr MMRESULT ACMERR_CANCELED = 514;
struct FormatChoose {
    std::uint32_t cbStruct = 0;
    std::uint32_t fdwStyle = 0;
    void* hwndOwner = nullptr;
    WaveFormatEx* pwfx = nullptr;
    std::uint32_t cbwfx = 0;
    const char* pszTitle = nullptr;
};
using FormatChooser = std::function<MMRESULT(FormatChoose*)>;
void setFormatChooser(FormatChooser chooser);
MMRESULT acmFormatChoose(FormatChoose* fc);

} // namespace sonivex::audio
