// The wave-output layer on a PulseAudio server (or PipeWire's pulse server),
// through libpulse's asynchronous API and a threaded main loop. The way to
// the server is PulseConnection; each open handle is a PulseStream, which
// also says how and when a header goes back.
//
// Thread contract
// ---------------
// * The WaveBackend calls (and the inspection calls below) come from one
//   thread, the UI thread. Each takes the main-loop lock for its whole run,
//   but write, which hands the header to libpulse's thread without it (see
//   PulseStream), so that the two threads do not wait on each other at
//   every buffer.
//   Only the device count and open wait for the server, each within one
//   budget for all its waits together (Options::waitBudget), so a silent
//   server cannot hang the program; close sends its request and returns.
//   Everything else reads what the server's events have told the backend.
// * libpulse's own thread runs every callback with the same lock held. It
//   touches only this backend's own records (the handles, their play queues,
//   the flags of headers it holds while they are queued) and tells the
//   program things only through CallbackWindow::postMessage. It never calls
//   into the stream, the window or any other module state.
// * Notifications of one handle come in order: MM_WOM_OPEN from open itself;
//   MM_WOM_DONE from libpulse's thread as the server reads the queued data,
//   strictly in write order (and from reset, close or a lost server for
//   what is handed back); MM_WOM_CLOSE from close, last, once nothing is
//   queued. Both threads post under the lock, so no two posts cross.
//
// Volume of device 0 is this program's own stream volume, never the sink's:
// the backend holds the 32-bit value (full at start), applies it to the open
// stream and passes it to every new stream, so a restored per-application
// volume cannot take its place. The samples written are never scaled.
//
// A lost server (killed, restarted) fails the context and its streams: every
// header still queued comes back by MM_WOM_DONE, later writes are refused
// with MMSYSERR_NODRIVER, and reset and close still work. The next device
// count or open connects anew. A stream the server ends, or moves to its
// stand-in sink, is lost the same way; one moved to another device plays on
// (PulseStream).
//
// The path check's recordings (PathRecorder) use the same connection; a
// recording never waits either: its news reaches its listener.
//
// getOutputPath tells what the server last said about the sink an open
// handle's stream plays to now, or with NULL_HWAVEOUT the default sink;
// whether PipeWire's graph converts is known only from an open stream's
// reads. A stalled server (see PulseStream) is a lost device.
//
// On PipeWire's pulse server the backend also watches PipeWire's own graph
// (pipewire::GraphObserver, on the PipeWire socket beside the pulse one),
// for the route past the sink. The device count and open connect it, with
// what is left of their wait budget, outside the main-loop lock, and anew
// once it has lost its server; getOutputPath reads its latest snapshot.
// It goes first, on the UI thread, when the backend goes.
//
// Path news (PathNews): the window named by watchOutputPath gets one
// MM_WOM_PATHCHANGED when the graph changed (posted from the observer's
// thread, "sonivex-pipewire", once a burst of its events has settled) or
// when the server's events changed a sink, the default sink or a sink input
// of this program's (posted from libpulse's thread, under its lock, once the
// answer is in the state). No further one is posted until getOutputPath is
// called again, which reads what the events left without waiting on the
// server. Neither thread touches the window but through postMessage.
//   UI thread:          every WaveBackend call, watchOutputPath included.
//   libpulse's thread:  its callbacks; posts MM_WOM_* and path news.
//   observer's thread:  the graph's events; posts path news only.
#pragma once

#include "audio/pipewire/graph_observer.h"
#include "audio/pulse/connection.h"
#include "audio/pulse/path_news.h"
#include "audio/pulse/playback.h"
#include "audio/pulse/recording.h"
#include "audio/path_recorder.h"
#include "audio/wave.h"
#include "audio/wave_contract.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sonivex::audio {

class PulseWaveBackend : public WaveBackend, public PathRecorder {
public:
    static constexpr std::chrono::milliseconds DEFAULT_WAIT_BUDGET{2000};

    struct Options {
        // Server address as libpulse takes it; empty: the user's default.
        std::string server;
        // How long one device count or open may wait for the server in all.
        // Close never waits, so this is also the budget of open and close
        // together.
        std::chrono::milliseconds waitBudget = DEFAULT_WAIT_BUDGET;
    };

    PulseWaveBackend() : PulseWaveBackend(Options{}) {}
    explicit PulseWaveBackend(Options options);
    ~PulseWaveBackend() override;
    PulseWaveBackend(const PulseWaveBackend&) = delete;
    PulseWaveBackend& operator=(const PulseWaveBackend&) = delete;

    std::uint32_t getNumDevs() override;
    MMRESULT getVolume(std::uint32_t deviceId, std::uint32_t* volume) override;
    MMRESULT setVolume(std::uint32_t deviceId, std::uint32_t volume) override;
    MMRESULT open(HWAVEOUT* handle, std::uint32_t deviceId, const WaveFormatEx* format,
                  CallbackWindow* window, std::uintptr_t instance, std::uint32_t flags) override;
    MMRESULT prepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) override;
    MMRESULT unprepareHeader(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) override;
    MMRESULT write(HWAVEOUT h, WaveHdr* hdr, std::uint32_t size) override;
    MMRESULT reset(HWAVEOUT h) override;
    MMRESULT close(HWAVEOUT h) override;
    MMRESULT getOutputPath(HWAVEOUT h, OutputPath* path) override;
    void requestDeviceRate(std::uint32_t rateHz) override;
    void watchOutputPath(CallbackWindow* window) override;

    std::optional<RecordingFailure> recordingSources(HWAVEOUT h, std::vector<RecordingSource>& sources) override;
    std::optional<RecordingFailure> startRecording(HWAVEOUT h, const std::string& source,
                                                   std::chrono::milliseconds length,
                                                   RecordingListener& listener) override;
    Recording endRecording() override;

private:
    // The tests look into an open stream (what the server granted, its sink
    // input, its queue) through this, so that the backend's face is only the
    // wave layer's.
    friend class PulseBackendInspector;

    // The sink an open of `deviceId` plays to (empty: the server's default),
    // or why there is none: the mapper, like the device count, finds none
    // when the server offers only its stand-in.
    MMRESULT chooseSink(std::uint32_t deviceId, std::string& sink);
    // The stream of an open handle, or null; the caller holds the lock.
    PulseStream* findStream(HWAVEOUT h);
    // Connects the graph's observer where the server is PipeWire's and none
    // is connected, within the budget left of a call begun at `began`;
    // without the main-loop lock.
    void watchGraph(bool onPipeWire, std::chrono::steady_clock::time_point began);

    static constexpr std::uint32_t FULL_VOLUME = 0xFFFFFFFFu;

    std::string server_;
    std::chrono::milliseconds waitBudget_;
    // Before the connection and the observer, whose threads post to it.
    PathNews pathNews_;
    PulseConnection connection_;
    std::unique_ptr<pipewire::GraphObserver> graph_;
    HandleTable<std::unique_ptr<PulseStream>> streams_;
    std::uint32_t volume_ = FULL_VOLUME;
    std::uint32_t requestedRateHz_ = 0;
    // The path check's recording, if one was started and not yet taken,
    // and what was known of the path when it began.
    std::unique_ptr<PulseRecording> recording_;
    Recording recordingFacts_;
};

} // namespace sonivex::audio
