// What every wave-output backend checks and does alike, written once so that
// a test of one backend speaks for all: the argument and state checks of each
// operation in a fixed order, the header flags each step leaves, the shape of
// the three notifications and the handles.
//
// Order of the checks; the first that fails gives the result, and a refused
// call changes nothing and posts nothing:
// * open: the arguments (checkOpen: handle slot, format record, window and
//   CALLBACK_WINDOW, then a playable format), then whether there is a
//   device at all (the backend's own knowledge: MMSYSERR_NODRIVER), then the
//   device id (checkDeviceId).
// * every call on a handle: the handle (HandleTable: MMSYSERR_INVALHANDLE),
//   then its own checks below, then whether the device can still play
//   (write: MMSYSERR_NODRIVER once it is lost).
// * volume: the device id, then the value's address.
//
// Pure functions and a plain container: any thread, under the caller's lock.
#pragma once

#include "audio/wave.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace sonivex::audio {

// The one sample layout a backend plays: 16-bit stereo PCM, at any rate up
// to the most every sound server takes. libpulse's own limit differs between
// versions (384 kHz up to 16, 768 kHz from 17), so the PulseAudio backend
// also asks the library it runs with.
inline constexpr std::uint16_t PLAYABLE_BITS = 16;
inline constexpr std::uint16_t PLAYABLE_CHANNELS = 2;
inline constexpr std::uint16_t PLAYABLE_FRAME_BYTES = PLAYABLE_CHANNELS * sizeof(std::int16_t);
inline constexpr std::uint32_t MAX_SAMPLE_RATE_HZ = 384'000;

// PCM, 16-bit, stereo, block alignment of one frame, a byte rate that
// agrees with the sample rate, and a sample rate from 1 Hz to the maximum.
bool isPlayableFormat(const WaveFormatEx& format);

// MMSYSERR_INVALPARAM without a handle slot, format or window, or with flags
// other than CALLBACK_WINDOW; WAVERR_BADFORMAT for a format that does not
// play; else MMSYSERR_NOERROR.
MMRESULT checkOpen(const HWAVEOUT* handle, const WaveFormatEx* format, const CallbackWindow* window,
                   std::uint32_t flags);
// WAVE_MAPPER or one of `deviceCount` devices; else MMSYSERR_BADDEVICEID.
MMRESULT checkDeviceId(std::uint32_t deviceId, std::uint32_t deviceCount);

// A header of at least sizeof(WaveHdr) bytes with a buffer.
MMRESULT checkPrepare(const WaveHdr* hdr, std::uint32_t size);
// A header of at least sizeof(WaveHdr) bytes that is not queued.
MMRESULT checkUnprepare(const WaveHdr* hdr, std::uint32_t size);
// A header of at least sizeof(WaveHdr) bytes holding whole frames
// (MMSYSERR_INVALPARAM), prepared (WAVERR_UNPREPARED), not already queued
// (WAVERR_STILLPLAYING).
MMRESULT checkWrite(const WaveHdr* hdr, std::uint32_t size);
// Nothing queued on the handle; else WAVERR_STILLPLAYING.
MMRESULT checkClose(std::size_t queued);
// One of `volumeDevices` devices (MMSYSERR_BADDEVICEID), and for a read an
// address to write the value to (MMSYSERR_INVALPARAM).
MMRESULT checkSetVolume(std::uint32_t deviceId, std::uint32_t volumeDevices);
MMRESULT checkGetVolume(std::uint32_t deviceId, std::uint32_t volumeDevices, const std::uint32_t* volume);

// The header flags as prepare, unprepare and write leave them, and as a
// header handed back has them.
void markPrepared(WaveHdr& hdr);
void markUnprepared(WaveHdr& hdr);
void markQueued(WaveHdr& hdr);
void markDone(WaveHdr& hdr);

// The notifications: MM_WOM_OPEN once after a successful open; MM_WOM_DONE
// for each header handed back, marked done (no longer queued) first;
// MM_WOM_CLOSE after a successful close, the handle's last.
void notifyOpen(CallbackWindow& window, HWAVEOUT h);
void notifyDone(CallbackWindow& window, HWAVEOUT h, WaveHdr& hdr);
// MM_WOM_DONE alone, for a backend that marks its headers done elsewhere.
void postDone(CallbackWindow& window, HWAVEOUT h, WaveHdr& hdr);
void notifyClose(CallbackWindow& window, HWAVEOUT h);

// The open handles of a backend. Handles count up from 1 and are never
// given out twice, so a closed or unknown handle names nothing and every
// call with it is refused with MMSYSERR_INVALHANDLE. Entries keep their
// address while they are in the table.
template <class Entry>
class HandleTable {
public:
    // Stores `entry` under the next handle and returns that handle.
    HWAVEOUT add(Entry entry)
    {
        const HWAVEOUT h = next_++;
        entries_.emplace(h, std::move(entry));
        return h;
    }
    // The entry of an open handle, or null.
    Entry* find(HWAVEOUT h)
    {
        const auto it = entries_.find(h);
        return it == entries_.end() ? nullptr : &it->second;
    }
    const Entry* find(HWAVEOUT h) const
    {
        const auto it = entries_.find(h);
        return it == entries_.end() ? nullptr : &it->second;
    }
    void erase(HWAVEOUT h) { entries_.erase(h); }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

    // In handle order, as (handle, entry) pairs.
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::map<HWAVEOUT, Entry> entries_;
    HWAVEOUT next_ = 1;
};

} // namespace sonivex::audio
