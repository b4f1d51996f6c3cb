#include "audio/pulse/connection.h"

#include "audio/pulse/mapping.h"

namespace sonivex::audio {

namespace {

ProplistPtr clientProperties()
{
    ProplistPtr p(pa_proplist_new());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_NAME, PULSE_CLIENT_NAME.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ICON_NAME, PULSE_ICON_NAME.data());
    pa_proplist_sets(p.get(), PA_PROP_APPLICATION_ID, PULSE_APPLICATION_ID.data());
    return p;
}

} // namespace

PulseConnection::PulseConnection(std::string server, std::chrono::milliseconds answerTimeout)
    : server_(std::move(server)), answerTimeout_(answerTimeout)
{
    MainloopPtr mainloop(pa_threaded_mainloop_new());
    if (!mainloop)
        return;
    // Named before it starts: naming a running loop renames the calling
    // thread too, and the program would show up as libpulse's thread.
    pa_threaded_mainloop_set_name(mainloop.get(), PULSE_THREAD_NAME);
    if (pa_threaded_mainloop_start(mainloop.get()) < 0)
        return;
    api_ = pa_threaded_mainloop_get_api(mainloop.get());
    mainloop_ = std::move(mainloop);
}

PulseConnection::~PulseConnection()
{
    stop();
}

void PulseConnection::stop()
{
    if (mainloop_)
        pa_threaded_mainloop_stop(mainloop_.get());
}

void PulseConnection::wake()
{
    pa_threaded_mainloop_signal(mainloop_.get(), 0);
}

bool PulseConnection::waitFor(const std::function<bool()>& done)
{
    if (done())
        return true;
    struct Timer {
        PulseConnection* self;
        bool expired = false;
    } timer{.self = this};
    timeval at{};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, std::chrono::duration_cast<std::chrono::microseconds>(answerTimeout_).count());
    const TimeEventPtr event(api_->time_new(
                                 api_, &at,
                                 [](pa_mainloop_api*, pa_time_event*, const timeval*, void* t) {
                                     auto* timer = static_cast<Timer*>(t);
                                     timer->expired = true;
                                     timer->self->wake();
                                 },
                                 &timer),
                             TimeEventDeleter{api_});
    while (!done() && !timer.expired)
        pa_threaded_mainloop_wait(mainloop_.get());
    return done();
}

bool PulseConnection::usable() const
{
    return context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()));
}

void PulseConnection::onContextState(pa_context*, void* connection)
{
    static_cast<PulseConnection*>(connection)->wake();
}

bool PulseConnection::connect()
{
    if (!mainloop_)
        return false;
    const auto settled = [this] {
        const pa_context_state_t st = pa_context_get_state(context_.get());
        return st == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(st);
    };
    if (context_) {
        waitFor(settled);
        if (pa_context_get_state(context_.get()) == PA_CONTEXT_READY)
            return true;
        context_.reset(); // failed or lost: a fresh one below
    }
    const ProplistPtr props = clientProperties();
    context_.reset(pa_context_new_with_proplist(api_, PULSE_CLIENT_NAME.data(), props.get()));
    if (!context_)
        return false;
    pa_context_set_state_callback(context_.get(), onContextState, this);
    const char* server = server_.empty() ? nullptr : server_.c_str();
    if (pa_context_connect(context_.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        context_.reset();
        return false;
    }
    if (waitFor(settled) && pa_context_get_state(context_.get()) == PA_CONTEXT_READY)
        return true;
    context_.reset();
    return false;
}

std::optional<std::vector<std::string>> PulseConnection::usableSinks()
{
    using Sinks = Answer<std::vector<std::string>>;
    return query<std::vector<std::string>>([](pa_context* c, Sinks& answer) {
        return pa_context_get_sink_info_list(
            c,
            [](pa_context*, const pa_sink_info* info, int eol, void* a) {
                auto& answer = *static_cast<Sinks*>(a);
                if (eol != 0)
                    answer.finish(eol > 0);
                else if (!isStandInSink(info->name))
                    answer.value.emplace_back(info->name);
            },
            &answer);
    });
}

std::optional<PulseConnection::ServerInfo> PulseConnection::serverInfo()
{
    using Info = Answer<ServerInfo>;
    return query<ServerInfo>([](pa_context* c, Info& answer) {
        return pa_context_get_server_info(
            c,
            [](pa_context*, const pa_server_info* info, void* a) {
                auto& answer = *static_cast<Info*>(a);
                if (info != nullptr && info->server_name != nullptr)
                    answer.value.name = info->server_name;
                if (info != nullptr && info->default_sink_name != nullptr)
                    answer.value.defaultSink = info->default_sink_name;
                answer.finish(info != nullptr);
            },
            &answer);
    });
}

} // namespace sonivex::audio
