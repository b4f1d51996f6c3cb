// One open handle of the PulseAudio backend: its playback stream and the
// headers it holds, and when each goes back.
//
// How a header plays: write copies its data into the stream at once and
// remembers where in the stream's byte count it ends. The server asks for
// more data as it reads; from those requests (and, where they stop coming,
// from one timing query when the oldest header is due) the stream knows the
// server's read position and
// hands back every header whose end that position has reached, or will
// reach at the server's next read step (see doneLead): the data is with the
// server already, and the refill gets the full time of the buffer behind.
// Headers go back strictly in write order.
//
// The stream starts corked: the held volume is set on the ready stream and
// confirmed before it is uncorked, so whatever volume the server restores
// for a new stream never reaches the sink.
//
// A stream the server moves to another device keeps playing; the held
// volume is set on it again, also when the move comes while connect still
// waits. A stream whose device is lost (the server ends
// it, its server is killed, or it is moved to the server's stand-in sink,
// which plays nowhere) hands back every header it still holds and refuses
// later writes with MMSYSERR_NODRIVER; a reset and the close still work.
// One that is ended or moved to the stand-in while connect waits makes the
// connect fail, and goes with the object.
// A server that takes none of the stream's data for STALL_DEADLINE while it
// holds headers (hung, its device suspended, the stream unlinked) loses the
// device the same way. Nothing runs on a clock otherwise: one timer, moved
// on by every step of progress, fires only when a header is overdue.
//
// A stream may ask the server to run its device at a given rate while it
// plays (PipeWire's node.force-rate); the request ends with the stream.
//
// Thread contract: the backend calls the public members on the UI thread,
// all but write with the main-loop lock held; the callbacks run on
// libpulse's thread, which holds it. write takes no main-loop lock: it hands
// the header over (the handover mutex) and rings the doorbell, and
// libpulse's thread writes the data. The header flags are changed under the
// handover mutex, and on libpulse's thread under both. The callbacks touch
// only this stream's own records and the flags of the headers it holds, and
// tell the program things only through the window's postMessage.
#pragma once

#include "audio/pulse/play_queue.h"
#include "audio/pulse/connection.h"
#include "audio/pulse/doorbell.h"
#include "audio/pulse/graph_rate_judge.h"
#include "audio/pulse/handles.h"
#include "audio/pulse/mapping.h"
#include "audio/wave.h"

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonivex::audio {

class PulseStream {
public:
    PulseStream(PulseConnection& connection, CallbackWindow& window, const pa_sample_spec& sampleFormat);
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Leaves nothing behind: a stream the server has not made yet goes to the
    // connection, which ends it once it is made.
    ~PulseStream();

    // Connects to `sink` (empty: the server's default) at the wave volume
    // `volume`, asking for the device rate `requestedRateHz` (0: none),
    // waits until the server has the stream ready at that volume, and
    // starts it; else the failure an open reports.
    MMRESULT connect(const std::string& sink, std::uint32_t volume, std::uint32_t requestedRateHz);
    // The handle its notifications carry, given once it is open.
    void setHandle(HWAVEOUT h) { handle_ = h; }
    CallbackWindow& window() const { return window_; }

    // Checks the header as the contract asks, and holds it until it has
    // played; libpulse's thread sends its data to the server at once.
    // Without the main-loop lock.
    MMRESULT write(WaveHdr* hdr, std::uint32_t size);
    // Drops what the server has not played and hands back every header held.
    void reset();
    void applyVolume(std::uint32_t volume);

    std::size_t queued() const;
    // What the server granted, and the server's index of the stream (its
    // sink input); nothing once the stream failed.
    std::optional<pa_buffer_attr> grantedBufferAttr() const;
    std::optional<std::uint32_t> sinkInputIndex() const;
    // The server's index of the sink the stream plays to now (it follows
    // moves); nothing once the device is lost.
    std::optional<std::uint32_t> sinkIndex() const;
    // How often the server ran out of data since the stream was opened.
    std::uint32_t underruns() const { return underruns_; }
    // What the server's reads show of a graph converting the stream's rate.
    OutputPath::GraphRate graphRate() const { return graphRate_.verdict(); }
    std::uint32_t requestedRateHz() const { return requestedRateHz_; }

private:
    // Takes out the headers write has handed over, oldest first (none once
    // the device is lost).
    std::vector<WaveHdr*> takeSubmitted();
    // On libpulse's thread, when the doorbell rings.
    void writeSubmitted();
    // Drops what the server still holds of the stream, unplayed.
    void flushServer();
    void handBackPlayed(std::uint64_t readPosition);
    void handBackAll();
    void loseDevice();
    // Whether the stream is still there, ready and on a device, while
    // connect waits for the server; the main-loop lock held.
    bool stillOpening() const;
    // Sets the held volume on the stream's sink input and waits for the
    // server's answer: whether it took it.
    bool setVolumeConfirmed();
    // Sends the held volume to the stream's sink input; waits for nothing.
    void sendVolume();
    // Unmutes the stream, waiting for the server's answer.
    bool unmute();
    bool uncork();
    // Sets the one timer: when the oldest header is overdue, or at the stall
    // deadline once the server has been asked where it is.
    void armTimer();
    void queryTiming();

    static void onState(pa_stream* s, void* self);
    static void onRequest(pa_stream* s, std::size_t writable, void* self);
    static void onTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv, void* self);
    static void onTimingInfo(pa_stream* s, int success, void* self);
    static void onMoved(pa_stream* s, void* self);
    static void onUnderflow(pa_stream* s, void* self);

    PulseConnection& connection_;
    CallbackWindow& window_;
    const pa_sample_spec sampleFormat_;
    HWAVEOUT handle_ = NULL_HWAVEOUT;
    StreamPtr stream_;
    PlayQueue queue_;
    std::uint64_t readPosition_ = 0; // how far the server has read, in our byte count
    std::uint64_t largestStep_ = 0;  // the most the server has read at once
    std::uint32_t minRequest_ = 0;   // as granted
    // From a successful connect until the stream fails; changed under both
    // locks, so write reads it under the handover mutex alone.
    bool playing_ = false;
    // The server moved the stream to its stand-in before connect was done.
    bool movedToStandInWhileOpening_ = false;
    mutable std::mutex handover_;
    std::vector<WaveHdr*> submitted_; // handed over by write, not yet written
    pa_usec_t progressAt_ = 0;       // when the read position last moved on (or data came after none)
    bool askedSinceProgress_ = false;
    TimeEventPtr timer_;
    OperationPtr timing_;
    bool timingInFlight_ = false;
    std::uint32_t volume_ = 0;       // the wave volume held for this stream
    std::uint32_t underruns_ = 0;
    std::uint32_t requestedRateHz_ = 0;
    GraphRateJudge graphRate_;
    // Declared last: it goes first, before anything its callback reaches.
    Doorbell doorbell_;
};

} // namespace sonivex::audio
