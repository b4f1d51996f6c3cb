/*
 * Forwards the wave-output calls to whichever backend is set, and answers with a fixed error, or
 * zero devices, while there is none. The path watcher is remembered here as well as passed on, so
 * watcher and backend may be set in either order. The format helpers build PCM descriptions, and
 * acmFormatChoose also tells the backend which rate was chosen.
 */
#include "audio/wave.h"

#include <utility>

namespace sonivex::audio {

namespace {

constexpr std::uint16_t PCM_CHANNELS = 2;
constexpr std::uint32_t PCM_RATE_HZ = 44'100;
constexpr std::uint16_t PCM_BITS = 16;
constexpr std::uint16_t BITS_PER_BYTE = 8;

// Written and read on the UI thread only.
WaveBackend* g_backend = nullptr;
CallbackWindow* g_pathWatcher = nullptr;
FormatChooser g_chooser;

} // namespace

void setWaveBackend(WaveBackend* backend)
{
    // The backend replaced is not called: it may be gone already.
    g_backend = backend;
    // A watcher registered before this backend existed is handed over now; otherwise it would hear
    // nothing from it.
    if (g_backend != nullptr && g_pathWatcher != nullptr)
        g_backend->watchOutputPath(g_pathWatcher);
}

void waveOutWatchOutputPath(CallbackWindow* window)
{
    g_pathWatcher = window;
    // A null window is passed on too, so the current backend learns that the watcher was
    // withdrawn.
    if (g_backend != nullptr)
        g_backend->watchOutputPath(window);
}

std::uint32_t waveOutGetNumDevs()
{
    return g_backend ? g_backend->getNumDevs() : 0;
}

MMRESULT waveOutGetVolume(std::uint32_t deviceId, std::uint32_t* volume)
{
    return g_backend ? g_backend->getVolume(deviceId, volume) : MMSYSERR_NODRIVER;
}

MMRESULT waveOutSetVolume(std::uint32_t deviceId, std::uint32_t volume)
{
    return g_backend ? g_backend->setVolume(deviceId, volume) : MMSYSERR_NODRIVER;
}

MMRESULT waveOutOpen(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                     CallbackWindow* window, std::uintptr_t instance, std::uint32_t flags)
{
    return g_backend ? g_backend->open(handle, deviceId, format, window, instance, flags) : MMSYSERR_NODRIVER;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    // Calls on a handle report a bad handle when no backend is set, where the device calls above
    // report a missing driver.
    return g_backend ? g_backend->prepareHeader(h, hdr, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    return g_backend ? g_backend->unprepareHeader(h, hdr, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutWrite(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    return g_backend ? g_backend->write(h, hdr, size) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutReset(HWAVEOUT h)
{
    return g_backend ? g_backend->reset(h) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutClose(HWAVEOUT h)
{
    return g_backend ? g_backend->close(h) : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutGetOutputPath(HWAVEOUT h, OutputPath* path)
{
    return g_backend ? g_backend->getOutputPath(h, path) : MMSYSERR_NODRIVER;
}

WaveFormatEx pcmFormat(std::uint32_t rateHz, std::uint16_t bits, std::uint16_t channels)
{
    // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at 44,100 Hz that makes
    // 176,400 bytes per second. Multiplying before dividing keeps sizes that are not whole bytes
    // per sample from being cut early.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / BITS_PER_BYTE);
    return WaveFormatEx{
        .wFormatTag = WAVE_FORMAT_PCM,
        .nChannels = channels,
        .nSamplesPerSec = rateHz,
        .nAvgBytesPerSec = rateHz * blockAlign,
        .nBlockAlign = blockAlign,
        .wBitsPerSample = bits,
        .cbSize = 0,
    };
}

WaveFormatEx fixedPcmFormat()
{
    return pcmFormat(PCM_RATE_HZ, PCM_BITS, PCM_CHANNELS);
}

void setFormatChooser(FormatChooser chooser)
{
    g_chooser = std::move(chooser);
}

MMRESULT acmFormatChoose(FormatChoose* fc)
{
    // cbwfx must cover a whole WaveFormatEx, since the rate is read through pwfx below. A refusal
    // here leaves the backend's rate request untouched.
    if (fc == nullptr || fc->pwfx == nullptr || fc->cbwfx < sizeof(WaveFormatEx))
        return MMSYSERR_INVALPARAM;
    const MMRESULT chosen = g_chooser ? g_chooser(fc) : MMSYSERR_NODRIVER;
    // Any result but success, a missing chooser included, requests rate 0, so an earlier choice
    // does not stay in force.
    if (g_backend != nullptr)
        g_backend->requestDeviceRate(chosen == MMSYSERR_NOERROR ? fc->pwfx->nSamplesPerSec : 0);
    return chosen;
}

} // namespace sonivex::audio
