// The virtual device with its notifications held back: they wait here until
// the test hands them, one or more at a time, to the window they were meant
// for, which then handles them through its own event dispatch. So a test
// decides when each one arrives, as a loaded system might.
//
// Thread contract: one thread, the UI thread.
#pragma once

#include "audio/message_queue.h"
#include "audio/virtual_device.h"
#include "audio/wave.h"

#include <cstddef>

namespace sonivex::evidence {

class HeldDevice final : public audio::WaveBackend {
public:
    std::uint32_t getNumDevs() override { return device.getNumDevs(); }
    audio::MMRESULT getVolume(std::uint32_t id, std::uint32_t* v) override { return device.getVolume(id, v); }
    audio::MMRESULT setVolume(std::uint32_t id, std::uint32_t v) override { return device.setVolume(id, v); }
    audio::MMRESULT open(audio::HWAVEOUT* h, std::uint32_t id, const audio::WaveFormatEx* f, audio::CallbackWindow* w,
                         std::uintptr_t instance, std::uint32_t flags) override;
    audio::MMRESULT prepareHeader(audio::HWAVEOUT h, audio::WaveHdr* p, std::uint32_t s) override
    {
        return device.prepareHeader(h, p, s);
    }
    audio::MMRESULT unprepareHeader(audio::HWAVEOUT h, audio::WaveHdr* p, std::uint32_t s) override
    {
        return device.unprepareHeader(h, p, s);
    }
    audio::MMRESULT write(audio::HWAVEOUT h, audio::WaveHdr* p, std::uint32_t s) override
    {
        return device.write(h, p, s);
    }
    audio::MMRESULT reset(audio::HWAVEOUT h) override { return device.reset(h); }
    audio::MMRESULT close(audio::HWAVEOUT h) override { return device.close(h); }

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
