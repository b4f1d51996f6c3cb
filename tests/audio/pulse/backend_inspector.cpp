/*
 * Looks up an open stream by its handle and returns one of its values, holding the main-loop lock
 * from the lookup until the value is read, so that libpulse's thread cannot change the stream in
 * between.
 */
#include "backend_inspector.h"

namespace sonivex::audio {

std::optional<pa_buffer_attr> PulseBackendInspector::grantedBufferAttr(PulseWaveBackend& be, HWAVEOUT h)
{
    MainloopLock lock(be.connection_.mainloop());
    const PulseStream* stream = be.findStream(h);
    return stream == nullptr ? std::nullopt : stream->grantedBufferAttr();
}

std::optional<std::uint32_t> PulseBackendInspector::sinkInputIndex(PulseWaveBackend& be, HWAVEOUT h)
{
    MainloopLock lock(be.connection_.mainloop());
    const PulseStream* stream = be.findStream(h);
    return stream == nullptr ? std::nullopt : stream->sinkInputIndex();
}

std::size_t PulseBackendInspector::queuedCount(PulseWaveBackend& be, HWAVEOUT h)
{
    MainloopLock lock(be.connection_.mainloop());
    const PulseStream* stream = be.findStream(h);
    // A result of 0 does not tell a closed handle from an open stream with an empty queue.
    return stream == nullptr ? 0 : stream->queued();
}

} // namespace sonivex::audio
