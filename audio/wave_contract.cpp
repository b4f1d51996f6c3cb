/*
 * Decides whether a wave-output call may go ahead, and carries out the flag changes and messages
 * that follow from it, with no state of its own. The checks only read their arguments and stop at
 * the first failure, so a caller can run them before it touches anything. What ties the calls
 * together is the header's flag word: the mark functions set and clear its bits, and the write and
 * unprepare checks read them back later.
 */
#include "audio/wave_contract.h"

namespace sonivex::audio {

namespace {

bool headerUsable(const WaveHdr* hdr, std::uint32_t size)
{
    // Runs before any field is read: the callers rely on short-circuit evaluation to stay off a
    // null or undersized header.
    return hdr != nullptr && size >= sizeof(WaveHdr);
}

} // namespace

bool isPlayableFormat(const WaveFormatEx& format)
{
    // At 44100 Hz the byte rate must be 44100 * 4 = 176400. The rate limit is tested before the
    // product, which therefore stays far below 32 bits.
    return format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == PLAYABLE_BITS &&
           format.nChannels == PLAYABLE_CHANNELS && format.nBlockAlign == PLAYABLE_FRAME_BYTES &&
           format.nSamplesPerSec > 0 && format.nSamplesPerSec <= MAX_SAMPLE_RATE_HZ &&
           format.nAvgBytesPerSec == format.nSamplesPerSec * format.nBlockAlign;
}

MMRESULT checkOpen(const HWAVEOUT* handle, const WaveFormatEx* format, const CallbackWindow* window,
                   std::uint32_t flags)
{
    if (handle == nullptr || format == nullptr || window == nullptr || flags != CALLBACK_WINDOW)
        return MMSYSERR_INVALPARAM;
    if (!isPlayableFormat(*format))
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

MMRESULT checkDeviceId(std::uint32_t deviceId, std::uint32_t deviceCount)
{
    return deviceId == WAVE_MAPPER || deviceId < deviceCount ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

MMRESULT checkPrepare(const WaveHdr* hdr, std::uint32_t size)
{
    return headerUsable(hdr, size) && hdr->lpData != nullptr ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
}

MMRESULT checkUnprepare(const WaveHdr* hdr, std::uint32_t size)
{
    if (!headerUsable(hdr, size))
        return MMSYSERR_INVALPARAM;
    return hdr->dwFlags & WHDR_INQUEUE ? WAVERR_STILLPLAYING : MMSYSERR_NOERROR;
}

MMRESULT checkWrite(const WaveHdr* hdr, std::uint32_t size)
{
    // An empty buffer passes, since 0 leaves no remainder; 4098 bytes leave 2 and are refused.
    if (!headerUsable(hdr, size) || hdr->dwBufferLength % PLAYABLE_FRAME_BYTES != 0)
        return MMSYSERR_INVALPARAM;
    if (!(hdr->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (hdr->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    return MMSYSERR_NOERROR;
}

MMRESULT checkClose(std::size_t queued)
{
    return queued == 0 ? MMSYSERR_NOERROR : WAVERR_STILLPLAYING;
}

MMRESULT checkSetVolume(std::uint32_t deviceId, std::uint32_t volumeDevices)
{
    // Unlike checkDeviceId, this makes no exception for WAVE_MAPPER.
    return deviceId < volumeDevices ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

MMRESULT checkGetVolume(std::uint32_t deviceId, std::uint32_t volumeDevices, const std::uint32_t* volume)
{
    if (deviceId >= volumeDevices)
        return MMSYSERR_BADDEVICEID;
    return volume == nullptr ? MMSYSERR_INVALPARAM : MMSYSERR_NOERROR;
}

void markPrepared(WaveHdr& hdr)
{
    hdr.dwFlags |= WHDR_PREPARED;
}

void markUnprepared(WaveHdr& hdr)
{
    hdr.dwFlags &= ~WHDR_PREPARED;
}

void markQueued(WaveHdr& hdr)
{
    // A header played before still carries WHDR_DONE, so it is cleared here; WHDR_PREPARED stays,
    // which lets the header be written again without a new prepare.
    hdr.dwFlags = (hdr.dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
}

void markDone(WaveHdr& hdr)
{
    hdr.dwFlags = (hdr.dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
}

void notifyOpen(CallbackWindow& window, HWAVEOUT h)
{
    window.postMessage(Message{MM_WOM_OPEN, h, 0, 0});
}

void notifyDone(CallbackWindow& window, HWAVEOUT h, WaveHdr& hdr)
{
    // Marked before posting, because the receiver may write the header again at once, and a later
    // markDone would wipe the new WHDR_INQUEUE.
    markDone(hdr);
    postDone(window, h, hdr);
}

void postDone(CallbackWindow& window, HWAVEOUT h, WaveHdr& hdr)
{
    window.postMessage(Message{MM_WOM_DONE, h, reinterpret_cast<std::uintptr_t>(&hdr), 0});
}

void notifyClose(CallbackWindow& window, HWAVEOUT h)
{
    window.postMessage(Message{MM_WOM_CLOSE, h, 0, 0});
}

} // namespace sonivex::audio
