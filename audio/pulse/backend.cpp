/*
 * Serves the wave-output calls from one libpulse connection and a table of open streams. Opening
 * connects if needed, picks a sink, connects a stream to it and gives out the table's handle, by
 * which later calls find the stream again. The volume and the requested rate live here and go to a
 * stream as it connects. PipeWire's graph observer starts after that, outside the main-loop lock.
 * The path query joins the connection's record of the server, the stream's own figures and the
 * observer's snapshot; a recording uses the same context and needs an open stream to start.
 */
#include "audio/pulse/backend.h"

#include "audio/pipewire/remote.h"
#include "audio/pulse/mapping.h"
#include "audio/pulse/sink_facts.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace sonivex::audio {

namespace {

// Only device 0 has a volume: this program's own stream volume.
constexpr std::uint32_t VOLUME_DEVICES = 1;
constexpr std::uint8_t STEREO = 2;
constexpr std::size_t MS_PER_SECOND = 1000;

RecordingSource recordingSource(const SourceFacts& facts, std::optional<std::uint32_t> streamSink)
{
    // The has_value test is needed beside the comparison: two empty optionals compare equal, so a
    // microphone would count as the stream's monitor whenever the stream has no sink.
    return {.name = facts.name,
            .description = facts.description,
            .monitor = facts.monitorOf.has_value(),
            .monitorOfStreamSink = facts.monitorOf.has_value() && facts.monitorOf == streamSink,
            .rateHz = facts.format.rate};
}

} // namespace

// server_ is declared before connection_ and so takes its copy of the address before the move;
// watchGraph needs that copy later.
PulseWaveBackend::PulseWaveBackend(Options options)
    : server_(options.server), waitBudget_(options.waitBudget),
      connection_(std::move(options.server), options.waitBudget, [this] { pathNews_.changed(); })
{
}

// The steps are written out because the members' own order would not do: streams_ is declared
// after connection_, so the streams would be destroyed while libpulse's loop still runs.
PulseWaveBackend::~PulseWaveBackend()
{
    // The observer's thread ends before the news it posts to can go.
    graph_.reset();
    // With libpulse's thread stopped no callback can run, so the streams and
    // then the connection can go without the lock.
    connection_.stop();
    recording_.reset();
    streams_.clear();
}

PulseStream* PulseWaveBackend::findStream(HWAVEOUT h)
{
    const auto* found = streams_.find(h);
    return found == nullptr ? nullptr : found->get();
}

std::uint32_t PulseWaveBackend::getNumDevs()
{
    const auto began = std::chrono::steady_clock::now();
    std::uint32_t count = 0;
    bool onPipeWire = false;
    {
        MainloopLock lock(connection_.mainloop());
        // Declared after the lock so that it ends first: the shared deadline is then cleared with
        // the lock still held.
        PulseConnection::WaitBudget budget(connection_);
        if (!connection_.connect())
            return 0;
        count = static_cast<std::uint32_t>(connection_.usableSinks().size());
        onPipeWire = isPipeWireServer(connection_.state().serverName);
    }
    watchGraph(onPipeWire, began);
    return count;
}

void PulseWaveBackend::watchGraph(bool onPipeWire, std::chrono::steady_clock::time_point began)
{
    if (!onPipeWire || (graph_ && graph_->connected()))
        return;
    graph_.reset();
    // All the time since the call began comes off the budget: of 2000 ms with 300 ms spent
    // connecting, the observer gets 1700 ms. With nothing left there is no observer until a later
    // device count or open.
    const auto left = waitBudget_ - std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - began);
    if (left <= std::chrono::milliseconds::zero())
        return;
    // An address from the options wins over PULSE_SERVER. getenv returns null for an unset
    // variable, and a string_view cannot be built from null, so an empty string takes its place.
    const char* pulseServer = std::getenv("PULSE_SERVER");
    const char* pipewireRemote = std::getenv("PIPEWIRE_REMOTE");
    graph_ = pipewire::GraphObserver::open(
        pipewire::remoteFor(!server_.empty() ? server_ : pulseServer != nullptr ? pulseServer : "",
                            pipewireRemote != nullptr ? pipewireRemote : ""),
        [this] { pathNews_.changed(); }, left);
}

void PulseWaveBackend::watchOutputPath(CallbackWindow* window)
{
    pathNews_.watch(window);
}

MMRESULT PulseWaveBackend::getVolume(std::uint32_t deviceId, std::uint32_t* volume)
{
    // The check returns MMSYSERR_NOERROR, which is zero, when it refuses nothing, so the body runs
    // only with an error code to pass on.
    if (const MMRESULT refused = checkGetVolume(deviceId, VOLUME_DEVICES, volume))
        return refused;
    MainloopLock lock(connection_.mainloop());
    *volume = volume_;
    return MMSYSERR_NOERROR;
}

// The value outlives the streams: with none open it is only stored, and the next open() hands it
// to the new stream.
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
    const auto began = std::chrono::steady_clock::now();
    bool onPipeWire = false;
    {
        MainloopLock lock(connection_.mainloop());
        PulseConnection::WaitBudget budget(connection_);
        if (!connection_.connect())
            return MMSYSERR_NODRIVER;
        std::string sink;
        if (const MMRESULT refused = chooseSink(deviceId, sink))
            return refused;
        // Owned locally until it is connected: a failure destroys it on return, with no handle
        // given out and no MM_WOM_OPEN posted.
        auto stream = std::make_unique<PulseStream>(connection_, *window, sampleFormat);
        if (const MMRESULT failed = stream->connect(sink, volume_, requestedRateHz_))
            return failed;

        // Moving the unique_ptr leaves the stream where it is, so the reference stays good. The
        // handle exists only once the table has the stream, and the lock is held until it is set,
        // so no callback runs in between.
        PulseStream& opened = *stream;
        *handle = streams_.add(std::move(stream));
        opened.setHandle(*handle);
        notifyOpen(*window, *handle);
        onPipeWire = isPipeWireServer(connection_.state().serverName);
    }
    watchGraph(onPipeWire, began);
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
    // A device id is a position in the list as it stands now, so ids shift when a sink goes: with
    // sinks A, B and C, id 1 is B, and once A is gone it is C.
    if (const MMRESULT refused = checkDeviceId(deviceId, static_cast<std::uint32_t>(sinks.size())))
        return refused;
    sink = sinks[deviceId];
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size)
{
    // Held while the flags are tested and changed, since libpulse's thread also writes the flags
    // of queued headers.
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
    // Taken before the erase, which destroys the stream; the window belongs to the program and
    // lives on. MM_WOM_CLOSE follows the erase, when the stream can post nothing more.
    CallbackWindow& window = stream->window();
    streams_.erase(h);
    notifyClose(window, h);
    return MMSYSERR_NOERROR;
}

MMRESULT PulseWaveBackend::getOutputPath(HWAVEOUT h, OutputPath* path)
{
    if (path == nullptr)
        return MMSYSERR_INVALPARAM;
    // Before the read: news from now on is news to the reader.
    pathNews_.pathRead();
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
    // Filled step by step and moved to the caller only at the end, so a refusal on the way leaves
    // *path as it was.
    OutputPath found;
    SinkRef sink;
    // The rate for the next start. A playing stream's own rate replaces it below, as the two can
    // differ when requestDeviceRate() came after the open.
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
            if (graph_ && graph_->connected())
                found.route = routeFacts(graph_->snapshot(), sinkInput, {}, {}, {});
        } else {
            const auto method = state.resampleMethods.find(*sinkInput);
            if (method == state.resampleMethods.end())
                return MMSYSERR_NODRIVER; // not heard of yet: no guess
            found.resampleMethod = method->second;
        }
    } else if (!describeServerAndSink(state, sink, found)) {
        return MMSYSERR_NODRIVER;
    } else if (found.onPipeWire && graph_ && graph_->connected()) {
        // The sink a start would play to, where the server names one.
        if (const SinkFacts* next = state.sinkByName({})) {
            // There is no sink input to look up yet, so the route is asked for by sink name, the
            // program's fixed format and its client name.
            const pa_sample_spec stream = pulseSampleFormat(fixedPcmFormat());
            found.route = routeFacts(graph_->snapshot(), std::nullopt, next->name,
                                     {spaFormatName(stream.format), stream.rate, stream.channels},
                                     std::string(PULSE_CLIENT_NAME));
        }
    }
    *path = std::move(found);
    return MMSYSERR_NOERROR;
}

// Takes effect at the next open(), which passes it to the new stream; a stream already open is not
// told.
void PulseWaveBackend::requestDeviceRate(std::uint32_t rateHz)
{
    MainloopLock lock(connection_.mainloop());
    requestedRateHz_ = rateHz;
}

} // namespace sonivex::audio

namespace sonivex::audio {

std::optional<RecordingFailure> PulseWaveBackend::recordingSources(HWAVEOUT h, std::vector<RecordingSource>& sources)
{
    MainloopLock lock(connection_.mainloop());
    const PulseStream* stream = findStream(h);
    if (stream == nullptr || !connection_.ready())
        return RecordingFailure::NotPlaying;
    const auto sink = stream->sinkIndex();
    sources.clear();
    for (const auto& [index, facts] : connection_.state().sources)
        sources.push_back(recordingSource(facts, sink));
    // The monitor of the stream's own sink first: what the check records
    // unless the user picks a loop.
    std::stable_partition(sources.begin(), sources.end(),
                          [](const RecordingSource& s) { return s.monitorOfStreamSink; });
    return std::nullopt;
}

std::optional<RecordingFailure> PulseWaveBackend::startRecording(HWAVEOUT h, const std::string& source,
                                                                 std::chrono::milliseconds length,
                                                                 RecordingListener& listener)
{
    if (length <= std::chrono::milliseconds::zero())
        return RecordingFailure::Refused;
    MainloopLock lock(connection_.mainloop());
    // An earlier recording not yet taken is dropped even if this start is then refused;
    // endRecording() would after that report NoServer.
    recording_.reset();
    const PulseStream* stream = findStream(h);
    // A lost server has failed its streams too: the signal no longer plays.
    if (stream == nullptr || !connection_.ready())
        return RecordingFailure::NotPlaying;
    const ServerState& state = connection_.state();
    const auto sinkIndex = stream->sinkIndex();
    // A missing index becomes end(), so the one test below covers both no sink and a sink the
    // state no longer holds.
    const auto sink = sinkIndex ? state.sinks.find(*sinkIndex) : state.sinks.end();
    if (sink == state.sinks.end())
        return RecordingFailure::NotPlaying; // the stream has lost its device
    const auto found = std::find_if(state.sources.begin(), state.sources.end(),
                                    [&](const auto& entry) { return entry.second.name == source; });
    if (found == state.sources.end())
        return RecordingFailure::NoSource;

    Recording facts;
    facts.source = recordingSource(found->second, sinkIndex);
    // The samples recorded carry the source's own format, which for a
    // monitor is that of its sink: a filter sink in float in front of a
    // 16-bit sink leaves the 16-bit sink's monitor at 16 bits.
    facts.sinkFormat = sampleFormatName(found->second.format.format);
    facts.onPipeWire = isPipeWireServer(state.serverName);
    // Mute counts as zero gain whatever volume the sink shows. A sink that is neither muted nor
    // stereo leaves deviceVolume at its default.
    if (sink->second.muted)
        facts.deviceVolume = synth::ChannelGains{0.0, 0.0};
    else if (sink->second.volume.channels == STEREO)
        facts.deviceVolume = linearGains(sink->second.volume);
    facts.streamVolume = streamGains(volume_);

    // Multiplied before dividing, or part seconds would be lost: 250 ms at 44100 Hz is 11025000 /
    // 1000 = 11025 frames, where 250 / 1000 first would give 0.
    const auto frames = static_cast<std::size_t>(length.count()) * facts.source.rateHz / MS_PER_SECOND;
    auto recording = std::make_unique<PulseRecording>(connection_.context(), frames, listener);
    // Asks for the source's own rate. The members are set only after a successful start, so a
    // failed one leaves no recording behind.
    if (const auto failure = recording->start(source, facts.source.rateHz))
        return failure;
    recording_ = std::move(recording);
    recordingFacts_ = std::move(facts);
    return std::nullopt;
}

Recording PulseWaveBackend::endRecording()
{
    MainloopLock lock(connection_.mainloop());
    Recording recording;
    if (!recording_) {
        recording.failure = RecordingFailure::NoServer;
        return recording;
    }
    // The facts overwrite the whole record, so they go in first; failure and samples are then
    // taken from the recording before it is destroyed.
    recording = std::move(recordingFacts_);
    recording.failure = recording_->failure();
    recording.samples = recording_->takeSamples();
    recording_.reset();
    return recording;
}

} // namespace sonivex::audio
