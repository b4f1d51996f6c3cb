/*
 * Simulates wave output in memory: each call is checked and acted on at once, while queued audio
 * moves only through advance and playNextBuffer. Open handles sit in a table, each with its window
 * and a queue; write appends a header, and playFrom or handBackAll takes it off the front and
 * notifies the window. Notifications run inside the call that causes them and may call back in, so
 * state is changed and the call recorded before the window is told, and a handle needed afterwards
 * is looked up again.
 */
#include "virtual_device.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sonivex::audio {

std::string_view waveOpName(WaveOp op)
{
    switch (op) {
    case WaveOp::GetNumDevs: return "GetNumDevs";
    case WaveOp::GetVolume: return "GetVolume";
    case WaveOp::SetVolume: return "SetVolume";
    case WaveOp::Open: return "Open";
    case WaveOp::Prepare: return "Prepare";
    case WaveOp::Unprepare: return "Unprepare";
    case WaveOp::Write: return "Write";
    case WaveOp::Reset: return "Reset";
    case WaveOp::Close: return "Close";
    }
    return "?";
}

// Device 0's volume is held with no device at all, as the real backend's
// own stream volume is: a device that comes later plays at it.
std::uint32_t VirtualWaveDevice::volumeDevices(std::uint32_t deviceCount)
{
    // Raising 0 to 1 keeps volumes_ from ever being empty, so index 0 is valid at any count.
    return std::max<std::uint32_t>(deviceCount, 1);
}

VirtualWaveDevice::VirtualWaveDevice(std::uint32_t deviceCount)
    : deviceCount_(deviceCount), volumes_(volumeDevices(deviceCount), FULL_VOLUME)
{
}

// Stores a copy, so the result and the output fields must be filled in before; the result is
// passed through so a caller can record and return in one statement.
MMRESULT VirtualWaveDevice::log(WaveCall call)
{
    calls_.push_back(call);
    return call.result;
}

void VirtualWaveDevice::handBackAll(HWAVEOUT h)
{
    // One at a time, and only those queued now: a window that handles its
    // messages at once may write again or try to close from inside, and the
    // headers not yet handed back still count as queued.
    for (std::size_t n = queuedCount(h); n > 0; --n) {
        // Looked up anew in each round, because the window told in the round before may have
        // closed the handle.
        Handle* handle = handles_.find(h);
        if (handle == nullptr || handle->queue.empty())
            return;
        WaveHdr* hdr = handle->queue.front().hdr;
        handle->queue.pop_front();
        notifyDone(*handle->window, h, *hdr);
    }
}

std::uint32_t VirtualWaveDevice::getNumDevs()
{
    // deviceCount_ itself survives a loss, so restoreDevice brings back the same number.
    const std::uint32_t count = lost_ ? 0 : deviceCount_;
    log({.op = WaveOp::GetNumDevs, .size = count});
    return count;
}

MMRESULT VirtualWaveDevice::getVolume(std::uint32_t deviceId, std::uint32_t* volume)
{
    WaveCall call{.op = WaveOp::GetVolume, .deviceId = deviceId};
    // The limit is the number of stored volumes, not deviceCount_, so device 0 is accepted with a
    // count of 0 and also while the device is lost.
    call.result = checkGetVolume(deviceId, static_cast<std::uint32_t>(volumes_.size()), volume);
    if (call.result == MMSYSERR_NOERROR)
        *volume = call.volume = volumes_[deviceId];
    return log(call);
}

MMRESULT VirtualWaveDevice::setVolume(std::uint32_t deviceId, std::uint32_t volume)
{
    WaveCall call{.op = WaveOp::SetVolume, .deviceId = deviceId, .volume = volume};
    call.result = checkSetVolume(deviceId, static_cast<std::uint32_t>(volumes_.size()));
    if (call.result == MMSYSERR_NOERROR)
        volumes_[deviceId] = volume;
    return log(call);
}

MMRESULT VirtualWaveDevice::open(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                                 CallbackWindow* window, std::uintptr_t /*instance*/, std::uint32_t flags)
{
    WaveCall call{.op = WaveOp::Open, .deviceId = deviceId};
    // The exchange clears the fault as it is read, so it serves one open. Without a fault the
    // arguments are checked before the device, so a bad argument is reported even while the device
    // is lost.
    if (openFault_)
        call.result = *std::exchange(openFault_, std::nullopt);
    else if ((call.result = checkOpen(handle, format, window, flags)) == MMSYSERR_NOERROR)
        call.result = deviceResult(deviceId);
    if (call.result != MMSYSERR_NOERROR)
        return log(call);

    const HWAVEOUT h = handles_.add(Handle{window, true, {}});
    lastOpenFormat_ = *format;
    *handle = call.handle = h;
    // The handle is given out and the call recorded before the window hears of it, so a window
    // that reacts at once can use the handle and its own calls follow Open in the record.
    log(call);
    notifyOpen(*window, h);
    return MMSYSERR_NOERROR;
}

MMRESULT VirtualWaveDevice::deviceResult(std::uint32_t deviceId) const
{
    if (lost_ || deviceCount_ == 0)
        return MMSYSERR_NODRIVER;
    return checkDeviceId(deviceId, deviceCount_);
}

MMRESULT VirtualWaveDevice::headerCall(WaveOp op, HWAVEOUT h, WaveHdr* hdr, std::uint32_t size,
                                       MMRESULT (*check)(const WaveHdr*, std::uint32_t), void (*mark)(WaveHdr&))
{
    WaveCall call{.op = op, .handle = h, .hdr = hdr, .size = size};
    // An unknown handle is reported before the header is looked at. The loss is not consulted,
    // which is what lets a stream unprepare its headers afterwards.
    call.result = handles_.find(h) == nullptr ? MMSYSERR_INVALHANDLE : check(hdr, size);
    if (call.result == MMSYSERR_NOERROR)
        mark(*hdr);
    return log(call);
}

MMRESULT VirtualWaveDevice::prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    return headerCall(WaveOp::Prepare, h, hdr, size, checkPrepare, markPrepared);
}

MMRESULT VirtualWaveDevice::unprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    return headerCall(WaveOp::Unprepare, h, hdr, size, checkUnprepare, markUnprepared);
}

MMRESULT VirtualWaveDevice::write(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    WaveCall call{.op = WaveOp::Write, .handle = h, .hdr = hdr, .size = size};
    Handle* handle = handles_.find(h);
    if (handle == nullptr) {
        call.result = MMSYSERR_INVALHANDLE;
        return log(call);
    }
    // Only writes that reach an open handle count towards an injected fault.
    const auto fault = writeFaults_.find(++writesSeen_);
    if (fault != writeFaults_.end()) {
        call.result = fault->second;
        writeFaults_.erase(fault);
    } else if ((call.result = checkWrite(hdr, size)) == MMSYSERR_NOERROR && (lost_ || !handle->canPlay)) {
        // canPlay still refuses a handle from before the loss once restoreDevice has cleared
        // lost_.
        call.result = MMSYSERR_NODRIVER;
    }
    if (call.result != MMSYSERR_NOERROR)
        return log(call);

    markQueued(*hdr);
    const auto* data = reinterpret_cast<const std::uint8_t*>(hdr->lpData);
    // The copy serves only to detect changes; playFrom plays the bytes from the caller's buffer,
    // which must stay alive while queued.
    handle->queue.push_back(Queued{hdr, 0, std::vector<std::uint8_t>(data, data + hdr->dwBufferLength)});
    return log(call);
}

MMRESULT VirtualWaveDevice::reset(HWAVEOUT h)
{
    WaveCall call{.op = WaveOp::Reset, .handle = h};
    if (handles_.find(h) == nullptr) {
        call.result = MMSYSERR_INVALHANDLE;
        return log(call);
    }
    log(call);
    // The number of rounds is fixed at the start: with two headers queued and a window that writes
    // one more for each, two come back and the two new ones stay queued.
    handBackAll(h);
    return MMSYSERR_NOERROR;
}

MMRESULT VirtualWaveDevice::getOutputPath(HWAVEOUT h, OutputPath* path)
{
    if (path == nullptr)
        return MMSYSERR_INVALPARAM;
    if (h != NULL_HWAVEOUT && handles_.find(h) == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (lost_)
        return MMSYSERR_NODRIVER;
    *path = outputPath_;
    return MMSYSERR_NOERROR;
}

MMRESULT VirtualWaveDevice::close(HWAVEOUT h)
{
    WaveCall call{.op = WaveOp::Close, .handle = h};
    const Handle* handle = handles_.find(h);
    call.result = handle == nullptr ? MMSYSERR_INVALHANDLE : checkClose(handle->queue.size());
    if (call.result != MMSYSERR_NOERROR)
        return log(call);

    // Taken out before the erase, which destroys the Handle that `handle` points to.
    CallbackWindow& window = *handle->window;
    handles_.erase(h);
    log(call);
    notifyClose(window, h);
    return MMSYSERR_NOERROR;
}

bool VirtualWaveDevice::playFrom(HWAVEOUT h, Handle& handle, std::size_t& frames)
{
    Queued& q = handle.queue.front();
    const std::size_t length = q.hdr->dwBufferLength;
    // With 100 frames of a 16,384-byte buffer played and 5,000 more asked for, this is min(15,984,
    // 20,000) = 15,984 bytes, or 3,996 frames; 1,004 frames are left for the next buffer.
    const std::size_t bytes = std::min(length - q.playedBytes, frames * PLAYABLE_FRAME_BYTES);
    const auto* data = reinterpret_cast<const std::uint8_t*>(q.hdr->lpData);
    for (std::size_t i = q.playedBytes; i < q.playedBytes + bytes; ++i)
        bytesChangedWhileQueued_ += data[i] != q.atWrite[i];
    played_.insert(played_.end(), data + q.playedBytes, data + q.playedBytes + bytes);
    q.playedBytes += bytes;
    frames -= std::min(frames, bytes / PLAYABLE_FRAME_BYTES);
    if (q.playedBytes < length)
        return false;

    // q refers into the queue and dies with pop_front, so the header pointer is saved first.
    WaveHdr* done = q.hdr;
    handle.queue.pop_front();
    notifyDone(*handle.window, h, *done);
    return true;
}

std::size_t VirtualWaveDevice::advance(std::size_t frames)
{
    std::size_t finished = 0;
    // The handles are copied first, since a window may open or close one during the loop.
    std::vector<HWAVEOUT> open;
    for (const auto& [h, handle] : handles_)
        open.push_back(h);
    for (HWAVEOUT h : open) {
        // Every handle gets the full step, as streams playing side by side would; their bytes are
        // appended to played_ one handle after the other.
        std::size_t left = frames;
        for (Handle* handle = handles_.find(h); handle && handle->canPlay && !handle->queue.empty();
             handle = handles_.find(h)) {
            if (!playFrom(h, *handle, left))
                break;
            ++finished;
        }
    }
    return finished;
}

bool VirtualWaveDevice::playNextBuffer()
{
    for (auto& [h, handle] : handles_) {
        if (!handle.canPlay || handle.queue.empty())
            continue;
        // The length in bytes serves as a frame count; it is more than enough, and playFrom stops
        // at the buffer's end.
        std::size_t all = handle.queue.front().hdr->dwBufferLength;
        playFrom(h, handle, all);
        // Returning here also avoids continuing the loop after a notification that may have
        // changed handles_.
        return true;
    }
    return false;
}

void VirtualWaveDevice::setDeviceCount(std::uint32_t count)
{
    deviceCount_ = count;
    // Going from 2 to 0 and back to 2 keeps entry 0 and gives entry 1 full volume again. Open
    // handles are not touched.
    volumes_.resize(volumeDevices(count), FULL_VOLUME);
}

void VirtualWaveDevice::failNextOpen(MMRESULT result)
{
    openFault_ = result;
}

void VirtualWaveDevice::failWrite(std::size_t nth, MMRESULT result)
{
    // The counter is raised before the lookup, so after one write failWrite(2) stores key 3, the
    // second write from now.
    writeFaults_[writesSeen_ + nth] = result;
}

void VirtualWaveDevice::loseDevice(LostQueue queued)
{
    lost_ = true;
    std::vector<HWAVEOUT> open;
    for (auto& [h, handle] : handles_) {
        // Done for all handles before any header goes back, so no window can queue more from
        // inside its notification.
        handle.canPlay = false;
        open.push_back(h);
    }
    if (queued != LostQueue::HandedBack)
        return;
    for (HWAVEOUT h : open)
        if (isOpen(h))
            handBackAll(h);
}

void VirtualWaveDevice::restoreDevice()
{
    lost_ = false;
}

std::vector<WaveCall> VirtualWaveDevice::callsOf(WaveOp op) const
{
    std::vector<WaveCall> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [op](const WaveCall& c) { return c.op == op; });
    return out;
}

std::size_t VirtualWaveDevice::playedFrames() const
{
    return played_.size() / PLAYABLE_FRAME_BYTES;
}

std::size_t VirtualWaveDevice::queuedCount() const
{
    std::size_t n = 0;
    for (const auto& [h, handle] : handles_)
        n += handle.queue.size();
    return n;
}

std::size_t VirtualWaveDevice::queuedCount(HWAVEOUT h) const
{
    const Handle* handle = handles_.find(h);
    return handle == nullptr ? 0 : handle->queue.size();
}

} // namespace sonivex::audio
