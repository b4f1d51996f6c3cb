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

void StreamDeleter::operator()(pa_stream* s) const
{
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(s)))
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
