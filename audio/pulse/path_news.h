// Tells one window that what getOutputPath says may have changed: PipeWire's
// graph changed (the observer's thread), or a sink, the server's default or
// a sink input of this program's (libpulse's thread). One MM_WOM_PATHCHANGED
// is outstanding at a time: after it, news only marks, until the path is read
// again, so a burst of events between two reads posts once, and a window
// that reads nothing is not flooded.
//
// Thread contract:
// - watch(): the UI thread (WaveBackend::watchOutputPath). Once it returns,
//   nothing more is posted to the window named before: a post under way
//   finishes first, under the same mutex.
// - pathRead(): the thread that reads the path (the UI thread), before it
//   reads, so that news after the read is posted again.
// - changed(): any thread, with any of the backend's locks held; it takes
//   only this object's mutex and the window's own (postMessage).
#pragma once

#include "audio/wave.h"

#include <mutex>

namespace sonivex::audio {

class PathNews {
public:
    void watch(CallbackWindow* window);
    void pathRead();
    void changed();

private:
    std::mutex mutex_;
    CallbackWindow* window_ = nullptr; // guarded by mutex_
    bool posted_ = false;              // guarded by mutex_
};

} // namespace sonivex::audio
