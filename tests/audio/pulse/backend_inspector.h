// A look into the PulseAudio backend's open streams, for the tests: what
// the server granted, the stream's sink input, how many headers it holds.
//
// Thread contract: any thread but libpulse's; each call takes the main-loop
// lock, but mainloop(), which only names it.
#pragma once

#include "audio/pulse/backend.h"

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sonivex::audio {

class PulseBackendInspector {
public:
    // Nothing, or 0, for a handle that is not open.
    static std::optional<pa_buffer_attr> grantedBufferAttr(PulseWaveBackend& be, HWAVEOUT h);
    static std::optional<std::uint32_t> sinkInputIndex(PulseWaveBackend& be, HWAVEOUT h);
    static std::size_t queuedCount(PulseWaveBackend& be, HWAVEOUT h);
    // The main loop, whose lock a test holds to keep libpulse's thread from
    // running.
    static pa_threaded_mainloop* mainloop(PulseWaveBackend& be) { return be.connection_.mainloop(); }
};

namespace testing {

inline std::optional<pa_buffer_attr> grantedBufferAttr(PulseWaveBackend& be, HWAVEOUT h)
{
    return PulseBackendInspector::grantedBufferAttr(be, h);
}

inline std::optional<std::uint32_t> sinkInputIndex(PulseWaveBackend& be, HWAVEOUT h)
{
    return PulseBackendInspector::sinkInputIndex(be, h);
}

inline std::size_t queuedCount(PulseWaveBackend& be, HWAVEOUT h)
{
    return PulseBackendInspector::queuedCount(be, h);
}

inline pa_threaded_mainloop* mainloop(PulseWaveBackend& be)
{
    return PulseBackendInspector::mainloop(be);
}

} // namespace testing
} // namespace sonivex::audio
