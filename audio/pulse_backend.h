// The wave-output layer on a PulseAudio server (or PipeWire's pulse server),
// through libpulse's asynchronous API and a threaded main loop.
//
// Thread contract
// ---------------
// * The WaveBackend calls (and the inspection calls below) come from one
//   thread, the UI thread. Each takes the main-loop lock for its whole run;
//   the few that need the server's answer (device count, open) wait for it
//   under that lock, bounded by a timeout, so a silent server cannot hang the
//   program.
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
// How a header plays: write copies its data into the stream at once and
// remembers where in the stream's byte count it ends. The server asks for
// more data as it reads; from those requests (and, where they stop coming,
// from a timing query) the backend knows the server's read position and
// hands back every header whose end that position has reached, or will
// reach at the server's next read step (see doneLead): the data is with the
// server already, and the refill gets the full time of the buffer behind.
//
// Volume of device 0 is this program's own stream volume, never the sink's:
// the backend holds the 32-bit value (full at start), applies it to the open
// stream and passes it to every new stream, so a restored per-application
// volume cannot take its place. The samples written are never scaled.
//
// A lost server (killed, restarted) fails the context and its streams: every
// header still queued comes back by MM_WOM_DONE, later writes are refused
// with MMSYSERR_NODRIVER, and reset and close still work. The next device
// count or open connects anew.
#pragma once

#include "audio/play_queue.h"
#include "audio/wave.h"
#include "audio/wave_contract.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio {

struct MainloopDeleter {
    void operator()(pa_threaded_mainloop* m) const;
};
struct ContextDeleter {
    void operator()(pa_context* c) const;
};
struct StreamDeleter {
    void operator()(pa_stream* s) const;
};
struct OperationDeleter {
    void operator()(pa_operation* o) const;
};
struct TimeEventDeleter {
    pa_mainloop_api* api = nullptr;
    void operator()(pa_time_event* e) const;
};
using MainloopPtr = std::unique_ptr<pa_threaded_mainloop, MainloopDeleter>;
using ContextPtr = std::unique_ptr<pa_context, ContextDeleter>;
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;
using TimeEventPtr = std::unique_ptr<pa_time_event, TimeEventDeleter>;

inline constexpr std::string_view PULSE_CLIENT_NAME = "Sonivex";
inline constexpr std::string_view PULSE_ICON_NAME = "sonivex";
inline constexpr std::string_view PULSE_MEDIA_ROLE = "music";
// libpulse's thread, as ps and top show it; at most 15 characters.
inline constexpr char PULSE_THREAD_NAME[] = "sonivex-pulse";

class PulseWaveBackend : public WaveBackend {
public:
    struct Options {
        // Server address as libpulse takes it; empty: the user's default.
        std::string server;
        // How long to wait for the server to answer a connect, open or query.
        std::chrono::milliseconds answerTimeout{2000};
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

    // What the server granted for an open handle's stream.
    std::optional<pa_buffer_attr> grantedBufferAttr(HWAVEOUT h);
    // The server's index of an open handle's stream (its sink input).
    std::optional<std::uint32_t> sinkInputIndex(HWAVEOUT h);
    std::size_t queuedCount(HWAVEOUT h);

private:
    struct Handle;
    class Lock;

    bool ensureContext();
    std::optional<std::vector<std::string>> usableSinks();
    std::optional<std::string> defaultSinkName();
    // Waits on the main loop until `done` holds or the answer timeout passes.
    template <class Done> bool waitFor(Done done);
    void wake();

    // The open handle h names, or null; the caller holds the lock.
    Handle* findHandle(HWAVEOUT h);
    void applyVolume(Handle& handle);
    void handBackPlayed(Handle& handle, std::uint64_t readPosition);
    void handBackAll(Handle& handle);
    void armWatchdog(Handle& handle);
    void queryTiming(Handle& handle);

    static void onContextState(pa_context* c, void* self);
    static void onStreamState(pa_stream* s, void* handle);
    static void onStreamRequest(pa_stream* s, std::size_t writable, void* handle);
    static void onWatchdog(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* handle);
    static void onTimingInfo(pa_stream* s, int success, void* handle);

    Options options_;
    MainloopPtr mainloop_;
    pa_mainloop_api* api_ = nullptr;
    ContextPtr context_;
    HandleTable<std::unique_ptr<Handle>> handles_;
    std::uint32_t volume_ = 0xFFFFFFFFu;
};

} // namespace sonivex::audio
