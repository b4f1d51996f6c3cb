// How the UI thread tells libpulse's thread there is work for it without
// taking the main-loop lock: an eventfd the main loop watches. Taking the
// lock to hand over a buffer made the two threads meet on it at every
// buffer, each waking the other and then waiting for it.
//
// Thread contract: made and destroyed with the main-loop lock held (or
// libpulse's thread stopped); ring() from any thread, holding no lock; the
// callback runs on libpulse's thread with the lock held.
#pragma once

#include <pulse/pulseaudio.h>

#include <functional>

namespace sonivex::audio {

class Doorbell {
public:
    Doorbell(pa_mainloop_api* api, std::function<void()> onRing);
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // False if the eventfd or its watch could not be made: nothing rings.
    bool usable() const { return event_ != nullptr; }
    // Runs the callback once soon on libpulse's thread; rings before it runs
    // are one.
    void ring();

private:
    static void onReadable(pa_mainloop_api* api, pa_io_event* e, int fd, pa_io_event_flags_t events, void* self);

    pa_mainloop_api* api_;
    std::function<void()> onRing_;
    int fd_ = -1;
    pa_io_event* event_ = nullptr;
};

} // namespace sonivex::audio
