#include "audio/pulse/handles.h"

namespace sonivex::audio {

void MainloopDeleter::operator()(pa_threaded_mainloop* m) const
{
    pa_threaded_mainloop_stop(m);
    pa_threaded_mainloop_free(m);
}

void ContextDeleter::operator()(pa_context* c) const
{
    pa_context_set_state_callback(c, nullptr, nullptr);
    pa_context_disconnect(c);
    pa_context_unref(c);
}

void clearStreamCallbacks(pa_stream* s)
{
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_read_callback(s, nullptr, nullptr);
    pa_stream_set_overflow_callback(s, nullptr, nullptr);
    pa_stream_set_underflow_callback(s, nullptr, nullptr);
    pa_stream_set_started_callback(s, nullptr, nullptr);
    pa_stream_set_latency_update_callback(s, nullptr, nullptr);
    pa_stream_set_moved_callback(s, nullptr, nullptr);
    pa_stream_set_suspended_callback(s, nullptr, nullptr);
    pa_stream_set_event_callback(s, nullptr, nullptr);
    pa_stream_set_buffer_attr_callback(s, nullptr, nullptr);
}

void StreamDeleter::operator()(pa_stream* s) const
{
    // Disconnecting only sends a request; a message already on its way could
    // otherwise still reach the stream's owner after it is gone.
    clearStreamCallbacks(s);
    if (pa_stream_get_state(s) == PA_STREAM_READY)
        pa_stream_disconnect(s);
    pa_stream_unref(s);
}

void OperationDeleter::operator()(pa_operation* o) const
{
    // Its callback must not run once its owner is gone; the request itself
    // has been sent and still takes effect on the server.
    pa_operation_cancel(o);
    pa_operation_unref(o);
}

void TimeEventDeleter::operator()(pa_time_event* e) const
{
    api->time_free(e);
}

void ProplistDeleter::operator()(pa_proplist* p) const
{
    pa_proplist_free(p);
}

MainloopLock::MainloopLock(pa_threaded_mainloop* mainloop) : mainloop_(mainloop)
{
    if (mainloop_)
        pa_threaded_mainloop_lock(mainloop_);
}

MainloopLock::~MainloopLock()
{
    if (mainloop_)
        pa_threaded_mainloop_unlock(mainloop_);
}

} // namespace sonivex::audio
