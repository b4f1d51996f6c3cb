// libpulse's objects, each owned by a std::unique_ptr whose deleter gives it
// back the way libpulse asks, and the main-loop lock as a scope.
//
// Thread contract: a deleter runs where its owner lets the object go, with
// the main-loop lock held or libpulse's thread stopped; MainloopLock is taken
// on any thread but libpulse's own.
#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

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
struct ProplistDeleter {
    void operator()(pa_proplist* p) const;
};
using MainloopPtr = std::unique_ptr<pa_threaded_mainloop, MainloopDeleter>;
using ContextPtr = std::unique_ptr<pa_context, ContextDeleter>;
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;
using TimeEventPtr = std::unique_ptr<pa_time_event, TimeEventDeleter>;
using ProplistPtr = std::unique_ptr<pa_proplist, ProplistDeleter>;

// Takes every callback off the stream, so none of its messages reaches the
// object that set them.
void clearStreamCallbacks(pa_stream* s);

// Holds the main-loop lock for its lifetime; with no main loop, nothing.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop);
    ~MainloopLock();
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* mainloop_;
};

} // namespace sonivex::audio
