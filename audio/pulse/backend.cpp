#include "audio/pulse/backend.h"

#include "audio/pulse/mapping.h"
#include "audio/pulse/sink_facts.h"

#include <utility>

namespace sonivex::audio {

namespace {

// Only device 0 has a volume: this program's own stream volume.
constexpr std::uint32_t VOLUME_DEVICES = 1;

} // namespace

PulseWaveBackend::PulseWaveBackend(Options options)
    : connection_(std::move(options.server), options.waitBudget)
{
}

PulseWaveBackend::~PulseWaveBackend()
{
    // With libpulse's thread stopped no callback can run, so the streams and
    // then the connection can go without the lock.
    connection_.stop();
    streams_.clear();
}

PulseStream* PulseWaveBackend::findStream(HWAVEOUT h)
{
    const auto* found = streams_.find(h);
    return found == nullptr ? nullptr : found->get();
}

std::uint32_t PulseWaveBackend::getNumDevs()
{
    MainloopLock lock(connection_.mainloop());
    PulseConnection::WaitBudget budget(connection_);
    if (!connection_.connect())
        return 0;
    return static_cast<std::uint32_t>(connection_.usableSinks().size());
}

MMRESULT PulseWaveBackend::getVolume(std::uint32_t deviceId, std::uint32_t* volume)
{
    if (const MMRESULT refused = checkGetVolume(deviceId, VOLUME_DEVICES, volume))
        return refused;
    MainloopLock lock(connection_.mainloop());
    *volume = volume_;
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::setVolume(std::uint32_t deviceId, std::uint32_t volume)
{
    if (const MMRESULT refused = checkSetVolume(deviceId, VOLUME_DEVICES))
        return refused;
    MainloopLock lock(connection_.mainloop());
    volume_ = volume;
    for (auto& [h, stream] : streams_)
        stream->applyVolume(volume_);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::open(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                                CallbackWindow* window, std::uintptr_t /*instance*/, std::uint32_t flags)
{
    if (const MMRESULT refused = checkOpen(handle, format, window, flags))
        return refused;
    const pa_sample_spec sampleFormat = pulseSampleFormat(*format);
    if (pa_sample_spec_valid(&sampleFormat) == 0)
        return WAVERR_BADFORMAT;
    MainloopLock lock(connection_.mainloop());
    PulseConnection::WaitBudget budget(connection_);
    if (!connection_.connect())
        return MMSYSERR_NODRIVER;
    std::string sink;
    if (const MMRESULT refused = chooseSink(deviceId, sink))
        return refused;
    auto stream = std::make_unique<PulseStream>(connection_, *window, sampleFormat);
    if (const MMRESULT failed = stream->connect(sink, volume_, requestedRateHz_))
        return failed;

    PulseStream& opened = *stream;
    *handle = streams_.add(std::move(stream));
    opened.setHandle(*handle);
    notifyOpen(*window, *handle);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::chooseSink(std::uint32_t deviceId, std::string& sink)
{
    const auto sinks = connection_.usableSinks();
    if (deviceId == WAVE_MAPPER) {
        // The mapper needs a device as much as the device count does: with
        // only the stand-in (PulseAudio) or no sink at all (PipeWire) the
        // server would still take the stream, and it would play to nothing.
        if (sinks.empty())
            return MMSYSERR_NODRIVER;
        sink = connection_.state().defaultSink;
        return MMSYSERR_NOERROR;
    }
    if (const MMRESULT refused = checkDeviceId(deviceId, static_cast<std::uint32_t>(sinks.size())))
        return refused;
    sink = sinks[deviceId];
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    MainloopLock lock(connection_.mainloop());
    if (findStream(h) == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refused = checkPrepare(hdr, size))
        return refused;
    markPrepared(*hdr);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::unprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    MainloopLock lock(connection_.mainloop());
    if (findStream(h) == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refused = checkUnprepare(hdr, size))
        return refused;
    markUnprepared(*hdr);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::write(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    // No main-loop lock (see PulseStream::write): only this thread changes
    // the table of streams.
    PulseStream* stream = findStream(h);
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    return stream->write(hdr, size);
}

MMRESULT PulseWaveBackend::reset(HWAVEOUT h)
{
    MainloopLock lock(connection_.mainloop());
    PulseStream* stream = findStream(h);
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    stream->reset();
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::close(HWAVEOUT h)
{
    MainloopLock lock(connection_.mainloop());
    const PulseStream* stream = findStream(h);
    if (stream == nullptr)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT refused = checkClose(stream->queued()))
        return refused;
    CallbackWindow& window = stream->window();
    streams_.erase(h);
    notifyClose(window, h);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::getOutputPath(HWAVEOUT h, OutputPath* path)
{
    if (path == nullptr)
        return MMSYSERR_INVALPARAM;
    MainloopLock lock(connection_.mainloop());
    const PulseStream* stream = nullptr;
    if (h != NULL_HWAVEOUT) {
        stream = findStream(h);
        if (stream == nullptr)
            return MMSYSERR_INVALHANDLE;
    }
    if (!connection_.ready())
        return MMSYSERR_NODRIVER;
    const ServerState& state = connection_.state();
    OutputPath found;
    SinkRef sink;
    found.requestedRateHz = requestedRateHz_;
    if (stream != nullptr) {
        sink.index = stream->sinkIndex();
        const auto sinkInput = stream->sinkInputIndex();
        if (!sink.index || !sinkInput)
            return MMSYSERR_NODRIVER; // the device is lost
        found.playing = true;
        found.requestedRateHz = stream->requestedRateHz();
        found.underruns = stream->underruns();
        if (!describeServerAndSink(state, sink, found))
            return MMSYSERR_NODRIVER;
        if (found.onPipeWire) {
            // PipeWire's pulse server names a resample method for every
            // stream; only the server's reads tell whether its graph converts.
            found.graphRate = stream->graphRate();
        } else {
            const auto method = state.resampleMethods.find(*sinkInput);
            if (method == state.resampleMethods.end())
                return MMSYSERR_NODRIVER; // not heard of yet: no guess
            found.resampleMethod = method->second;
        }
    } else if (!describeServerAndSink(state, sink, found)) {
        return MMSYSERR_NODRIVER;
    }
    *path = std::move(found);
    return MMSYSERR_NOERROR;
}

void PulseWaveBackend::requestDeviceRate(std::uint32_t rateHz)
{
    MainloopLock lock(connection_.mainloop());
    requestedRateHz_ = rateHz;
}

} // namespace sonivex::audio
