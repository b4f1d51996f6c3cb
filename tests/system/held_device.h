// The virtual device with its notifications held back: they wait here until
// the test hands them, one or more at a time, to the window they were meant
// for, which then handles them through its own event dispatch. So a test
// decides when each one arrives, as a loaded system might.
//
// Thread contract: one thread, the UI thread.
#pragma once

#include "forwarding_backend.h"
#include "message_queue.h"
#include "virtual_device.h"

#include "audio/wave.h"

#include <cstddef>

namespace sonivex::evidence {

class HeldDevice final : public audio::testing::ForwardingBackend {
public:
    HeldDevice() : ForwardingBackend(device) {}

    audio::MMRESULT open(audio::HWAVEOUT* h, std::uint32_t id, const audio::WaveFormatEx* f, audio::CallbackWindow* w,
                         std::uintptr_t instance, std::uint32_t flags) override;

    // Passes the oldest held notification on to its window and has the
    // window handle it; false if none is held.
    bool deliverOne();
    std::size_t heldCount() const { return held_.size(); }

    audio::VirtualWaveDevice device;

private:
    audio::QueueWindow held_;
    audio::CallbackWindow* window_ = nullptr; // the window of the last open
};

} // namespace sonivex::evidence
