// A backend that passes every call on to another one. Test decorators derive
// from it and override only the call they watch or change.
//
// The inner backend may be a member of the derived class: it is only stored
// here, never used while the objects are built or torn down.
//
// Thread contract: that of the inner backend.
#pragma once

#include "audio/wave.h"

namespace sonivex::audio::testing {

class ForwardingBackend : public WaveBackend {
public:
    explicit ForwardingBackend(WaveBackend& inner) : inner_(inner) {}

    std::uint32_t getNumDevs() override { return inner_.getNumDevs(); }
    MMRESULT getVolume(std::uint32_t id, std::uint32_t* v) override { return inner_.getVolume(id, v); }
    MMRESULT setVolume(std::uint32_t id, std::uint32_t v) override { return inner_.setVolume(id, v); }
    MMRESULT open(HWAVEOUT* h, std::uint32_t id, const WaveFormatEx* f, CallbackWindow* w, std::uintptr_t instance,
                  std::uint32_t flags) override
    {
        return inner_.open(h, id, f, w, instance, flags);
    }
    MMRESULT prepareHeader(HWAVEOUT h, WaveHdr* p, std::uint32_t s) override { return inner_.prepareHeader(h, p, s); }
    MMRESULT unprepareHeader(HWAVEOUT h, WaveHdr* p, std::uint32_t s) override
    {
        return inner_.unprepareHeader(h, p, s);
    }
    MMRESULT write(HWAVEOUT h, WaveHdr* p, std::uint32_t s) override { return inner_.write(h, p, s); }
    MMRESULT reset(HWAVEOUT h) override { return inner_.reset(h); }
    MMRESULT close(HWAVEOUT h) override { return inner_.close(h); }
    MMRESULT getOutputPath(HWAVEOUT h, OutputPath* p) override { return inner_.getOutputPath(h, p); }
    void requestDeviceRate(std::uint32_t rateHz) override { inner_.requestDeviceRate(rateHz); }

private:
    WaveBackend& inner_;
};

} // namespace sonivex::audio::testing
