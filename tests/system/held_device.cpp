/*
 * Opens the virtual device with a queue in place of the caller's window, then passes queued
 * notifications to that window one per call.
 */
#include "held_device.h"

#include "ui/window_message_port.h"

#include <QCoreApplication>

namespace sonivex::evidence {

audio::MMRESULT HeldDevice::open(audio::HWAVEOUT* h, std::uint32_t id, const audio::WaveFormatEx* f,
                                 audio::CallbackWindow* w, std::uintptr_t instance, std::uint32_t flags)
{
    const audio::MMRESULT result = ForwardingBackend::open(h, id, f, w ? &held_ : nullptr, instance, flags);
    // A refused open keeps the earlier window for notifications still queued.
    if (result == audio::MMSYSERR_NOERROR)
        window_ = w;
    return result;
}

bool HeldDevice::deliverOne()
{
    const auto m = held_.tryPop();
    if (!m)
        return false;
    window_->postMessage(*m);
    // Dispatches posted events of this type now, not at the next event loop turn.
    QCoreApplication::sendPostedEvents(nullptr, ui::WindowMessageEvent::eventType());
    return true;
}

} // namespace sonivex::evidence
