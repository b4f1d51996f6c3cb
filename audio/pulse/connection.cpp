/*
 * Keeps one libpulse context on a threaded main loop and mirrors what the server says into state_.
 * connect() waits for the context, subscribes to changes and asks for the present state; later
 * events lead to new questions, whose answers update the mirror on libpulse's thread. Answers that
 * a caller may be waiting for also wake it, and waits inside one WaitBudget share a deadline.
 * Callers hold the main-loop lock around connect() and their reads of the state. Streams let go
 * while still being created are kept until the server has answered.
 */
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

// Lets go of an operation whose answer only updates the state: it runs on,
// and a context that goes cancels it.
void letRun(pa_operation* o)
{
    if (o != nullptr)
        pa_operation_unref(o);
}

} // namespace

PulseConnection::PulseConnection(std::string server, std::chrono::milliseconds budget, StateChanged onStateChanged)
    : server_(std::move(server)), budget_(budget), onStateChanged_(std::move(onStateChanged))
{
    MainloopPtr mainloop(pa_threaded_mainloop_new());
    if (!mainloop)
        return;
    // Named before it starts: naming a running loop renames the calling
    // thread too, and the program would show up as libpulse's thread.
    pa_threaded_mainloop_set_name(mainloop.get(), PULSE_THREAD_NAME);
    // Kept before the thread starts, which reads them from then on.
    api_ = pa_threaded_mainloop_get_api(mainloop.get());
    mainloop_ = std::move(mainloop);
    // A null mainloop_ is the one mark of a loop that does not run, and connect() tests it. api_
    // belongs to the loop, so it is cleared with it.
    if (pa_threaded_mainloop_start(mainloop_.get()) < 0) {
        mainloop_.reset();
        api_ = nullptr;
    }
}

PulseConnection::~PulseConnection()
{
    stop();
}

// Call it without the main-loop lock, since it waits for the loop's thread to end. The backend
// calls it before its streams go, and the destructor's second call then finds the thread already
// stopped.
void PulseConnection::stop()
{
    if (mainloop_)
        pa_threaded_mainloop_stop(mainloop_.get());
}

void PulseConnection::stateChanged() const
{
    if (onStateChanged_)
        onStateChanged_();
}

// A woken waitFor() tests its condition again, so a wake meant for something else does no harm.
void PulseConnection::wake()
{
    pa_threaded_mainloop_signal(mainloop_.get(), 0);
}

// Only the outermost budget sets and clears the deadline, and nested ones share it: of 2000 ms, a
// first wait of 1500 ms leaves 500 ms for the next. A wait outside any budget gets the full time
// for itself.
PulseConnection::WaitBudget::WaitBudget(PulseConnection& connection)
    : connection_(connection), outermost_(!connection.deadline_)
{
    if (outermost_)
        connection_.deadline_ = Clock::now() + connection_.budget_;
}

PulseConnection::WaitBudget::~WaitBudget()
{
    if (outermost_)
        connection_.deadline_.reset();
}

// The caller holds the lock; waiting releases it so that callbacks can run and change what `done`
// reads. Never call this from libpulse's thread, which would be waiting for itself.
bool PulseConnection::waitFor(const std::function<bool()>& done)
{
    if (done())
        return true;
    const Clock::time_point deadline = deadline_.value_or(Clock::now() + budget_);
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    // Lives on the stack. The time event is declared after it and so is freed first, which keeps
    // the callback from reaching a timer that is gone.
    struct Timer {
        PulseConnection* self;
        bool expired = false;
    } timer{.self = this};
    // The deadline is on the steady clock but libpulse's timer takes a time of day, so the time
    // left is added to the present time.
    timeval at{};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, static_cast<pa_usec_t>(left.count()));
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
    // Asked once more instead of trusting the timer: an answer that came together with the expiry
    // still counts.
    return done();
}

bool PulseConnection::usable() const
{
    return context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()));
}

bool PulseConnection::ready() const
{
    return context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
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
    // A lost context ends this wait too, which is why ready() is asked again after it.
    const auto known = [this] { return (state_.serverKnown && state_.sinksKnown) || !usable(); };
    if (context_) {
        waitFor(settled);
        if (ready() && waitFor(known) && ready())
            return true;
        if (ready())
            return false; // a server this slow is not fit to play; the context may still serve later
        context_.reset(); // failed or lost: a fresh one below
    }
    // The indexes in the state belong to the server connection that gave them, so nothing of it
    // may stay for a new context.
    state_ = {};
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
    if (waitFor(settled) && ready()) {
        subscribe();
        // If the answers are late the context is kept, and the next connect() goes on waiting for
        // them in the branch above. A context that is not ready in time is dropped instead.
        return waitFor(known) && ready();
    }
    context_.reset();
    return false;
}

void PulseConnection::subscribe()
{
    pa_context_set_subscribe_callback(context_.get(), onServerEvent, this);
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK |
                                                          PA_SUBSCRIPTION_MASK_SOURCE |
                                                          PA_SUBSCRIPTION_MASK_SINK_INPUT);
    // Subscribed before the first questions, so that no change between
    // their answers and the subscription goes unseen.
    letRun(pa_context_subscribe(context_.get(), mask, nullptr, nullptr));
    // connect() waits for the first two answers only; the sources come in when they come.
    askServerInfo();
    askAllSinks();
    askSources(PA_INVALID_INDEX);
}

// Each answer below lands in state_; the connection outlives its contexts.
void PulseConnection::askServerInfo()
{
    pa_operation* o = pa_context_get_server_info(
        context_.get(),
        [](pa_context*, const pa_server_info* info, void* self) {
            auto& connection = *static_cast<PulseConnection*>(self);
            if (info == nullptr)
                return;
            connection.state_.serverName = info->server_name != nullptr ? info->server_name : "";
            connection.state_.defaultSink = info->default_sink_name != nullptr ? info->default_sink_name : "";
            connection.state_.serverKnown = true;
            connection.wake();
            connection.stateChanged();
        },
        this);
    letRun(o);
}

namespace {

// A sink that yields no facts is taken out, so an old entry cannot outlive a change that made it
// unfit.
void takeSink(PulseConnection& connection, ServerState& state, const pa_sink_info* info)
{
    if (info == nullptr)
        return;
    if (auto facts = sinkFactsFrom(*info))
        state.sinks[info->index] = std::move(*facts);
    else
        state.sinks.erase(info->index);
    connection.wake();
}

} // namespace

void PulseConnection::askAllSinks()
{
    pa_operation* o = pa_context_get_sink_info_list(
        context_.get(),
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            auto& connection = *static_cast<PulseConnection*>(self);
            if (eol == 0) {
                takeSink(connection, connection.state_, info);
                return;
            }
            // libpulse passes 0 with each entry, a positive value after the last and a negative
            // one on failure, so a failed list does not count as known.
            connection.state_.sinksKnown = eol > 0;
            connection.wake();
        },
        this);
    letRun(o);
}

void PulseConnection::askSink(std::uint32_t index)
{
    pa_operation* o = pa_context_get_sink_info_by_index(
        context_.get(), index,
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            auto& connection = *static_cast<PulseConnection*>(self);
            if (eol == 0) {
                takeSink(connection, connection.state_, info);
                connection.stateChanged();
            }
        },
        this);
    letRun(o);
}

// The lambda captures nothing so that it can serve as the C callback of both requests. It wakes no
// one, as no wait here depends on the sources.
void PulseConnection::askSources(std::uint32_t index)
{
    const auto take = [](pa_context*, const pa_source_info* info, int eol, void* self) {
        auto& connection = *static_cast<PulseConnection*>(self);
        if (eol != 0 || info == nullptr)
            return;
        if (auto facts = sourceFactsFrom(*info))
            connection.state_.sources[info->index] = std::move(*facts);
        else
            connection.state_.sources.erase(info->index);
    };
    letRun(index == PA_INVALID_INDEX ? pa_context_get_source_info_list(context_.get(), take, this)
                                     : pa_context_get_source_info_by_index(context_.get(), index, take, this));
}

void PulseConnection::askSinkInput(std::uint32_t index)
{
    pa_operation* o = pa_context_get_sink_input_info(
        context_.get(), index,
        [](pa_context* c, const pa_sink_input_info* info, int eol, void* self) {
            auto& connection = *static_cast<PulseConnection*>(self);
            // eol is tested first, because the closing call has no info to read. The client index
            // then sorts out the sink inputs of other programs.
            if (eol != 0 || info->client != pa_context_get_index(c))
                return;
            connection.state_.resampleMethods[info->index] = info->resample_method != nullptr ? info->resample_method : "";
            connection.wake();
            // Its sink, volume or format may be new: a stream moved.
            connection.stateChanged();
        },
        this);
    letRun(o);
}

// An event carries only an index, so a new or changed object is asked about and the answer updates
// the state later, while a removed one is erased at once.
void PulseConnection::onServerEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t index,
                                    void* self)
{
    auto& connection = *static_cast<PulseConnection*>(self);
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SERVER:
        connection.askServerInfo();
        break;
    case PA_SUBSCRIPTION_EVENT_SINK:
        if (removed) {
            connection.state_.sinks.erase(index);
            connection.stateChanged();
        } else {
            connection.askSink(index);
        }
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        if (removed)
            connection.state_.sources.erase(index);
        else
            connection.askSources(index);
        break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
        // A removal does not say whose sink input it was, but the erase does: only this client's
        // are recorded, so a count above zero means one of its own.
        if (!removed)
            connection.askSinkInput(index);
        else if (connection.state_.resampleMethods.erase(index) > 0)
            connection.stateChanged(); // one of this client's
        break;
    default:
        break;
    }
}

std::vector<std::string> PulseConnection::usableSinks() const
{
    std::vector<std::string> names;
    for (const auto& [index, sink] : state_.sinks)
        if (!isStandInSink(sink.name))
            names.push_back(sink.name);
    return names;
}

void PulseConnection::retire(StreamPtr stream)
{
    pa_stream* s = stream.get();
    if (s == nullptr)
        return;
    clearStreamCallbacks(s);
    // A stream still being created cannot be disconnected until the server answers, so it moves to
    // retired_ with a callback that finishes the job.
    if (pa_stream_get_state(s) != PA_STREAM_CREATING)
        return; // the deleter ends it
    pa_stream_set_state_callback(s, onRetiredState, this);
    retired_.push_back(std::move(stream));
}

void PulseConnection::onRetiredState(pa_stream* s, void* self)
{
    auto& retired = static_cast<PulseConnection*>(self)->retired_;
    const pa_stream_state_t st = pa_stream_get_state(s);
    // The disconnect brings a further state change: the first call sees the stream ready, the next
    // sees it terminated and removes it. A stream that fails to be created is removed at the first
    // call.
    if (st == PA_STREAM_READY) {
        pa_stream_disconnect(s);
        return;
    }
    if (PA_STREAM_IS_GOOD(st))
        return;
    // libpulse holds the stream for the length of this callback.
    std::erase_if(retired, [s](const StreamPtr& p) { return p.get() == s; });
}

} // namespace sonivex::audio
