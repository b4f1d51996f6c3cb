// The way to a PulseAudio server: libpulse's threaded main loop, the context
// connected through it (anew after a failure or a lost server), the one way
// to ask the server something and wait for the answer, and what the server
// has said about itself and its sinks, kept current from its events.
//
// Thread contract: everything but wake() is called with the main-loop lock
// held (MainloopLock on mainloop()), from the backend's callers' thread, the
// UI thread. A wait gives the lock up while it waits, so libpulse's thread
// can run the callbacks, and ends when its condition holds or the wait
// budget runs out: a silent server cannot hang the caller. Only open and the
// device count wait (see WaitBudget); the reports read state(). Callbacks run
// on libpulse's thread with the lock held; they fill in answers and the
// state, and wake the waiter. The state's change callback runs there too,
// with the lock held: it may only post.
#pragma once

#include "audio/pulse/handles.h"
#include "audio/pulse/server_state.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonivex::audio {

inline constexpr std::string_view PULSE_CLIENT_NAME = "Sonivex";
inline constexpr std::string_view PULSE_ICON_NAME = "sonivex";
// The desktop entry's id. Servers that remember a volume per application
// key it by this (with no media role given), so what the listener sets here
// lands on no other program.
inline constexpr std::string_view PULSE_APPLICATION_ID = "io.github.sonivex.sonivex";
// libpulse's thread, as ps and top show it; at most 15 characters.
inline constexpr char PULSE_THREAD_NAME[] = "sonivex-pulse";

class PulseConnection {
public:
    // Runs each time the state took in what the server's events made it
    // ask (a sink, the server's default sink, a sink input of this client)
    // or a sink or sink input went.
    using StateChanged = std::function<void()>;

    // `server` as libpulse takes it; empty: the user's default. The main
    // loop's thread starts at once; without it nothing connects. `budget` is
    // how long one call of the backend may wait for the server in all.
    PulseConnection(std::string server, std::chrono::milliseconds budget, StateChanged onStateChanged = {});
    // Stops libpulse's thread before the context goes.
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* mainloop() const { return mainloop_.get(); }
    pa_mainloop_api* api() const { return api_; }
    // The context, ready after a successful connect().
    pa_context* context() const { return context_.get(); }

    // True once the context is ready and the server's state is known: the
    // one there already, or a new one when there is none or it failed.
    bool connect();
    // Whether the context is ready now; never waits.
    bool ready() const;
    // Stops libpulse's thread; no callback runs after it returns.
    void stop();

    // Every wait within its scope ends by one deadline: the budget from the
    // moment the outermost one began. A backend call that waits holds one,
    // so all its waits together stay within the budget.
    class WaitBudget {
    public:
        explicit WaitBudget(PulseConnection& connection);
        ~WaitBudget();
        WaitBudget(const WaitBudget&) = delete;
        WaitBudget& operator=(const WaitBudget&) = delete;

    private:
        PulseConnection& connection_;
        bool outermost_;
    };

    // Waits until `done` holds or the budget's deadline passes (without a
    // WaitBudget, the whole budget from now); true if it holds.
    bool waitFor(const std::function<bool()>& done);
    // Wakes a waiter to look at its condition again; from a callback.
    void wake();

    // What a query's callback fills in; finish() ends the wait.
    template <class Result>
    struct Answer {
        PulseConnection& connection;
        Result value{};
        bool done = false;
        bool failed = false;

        void finish(bool ok)
        {
            failed = !ok;
            done = true;
            connection.wake();
        }
    };

    // Sends one request and waits for its answer: `send(context, answer)`
    // starts the operation with a callback that fills in `answer` and calls
    // finish. Nothing if the request could not be sent, the server refused
    // it, the context failed or the answer did not come in time.
    template <class Result, class Send>
    std::optional<Result> query(Send send)
    {
        Answer<Result> answer{*this};
        const OperationPtr operation(send(context_.get(), answer));
        if (!operation || !waitFor([&] { return answer.done || !usable(); }) || !answer.done || answer.failed)
            return std::nullopt;
        return std::move(answer.value);
    }

    // The names of the sinks a stream can play to, the stand-in left out,
    // as last seen.
    std::vector<std::string> usableSinks() const;
    // What the server has said, kept current from its events.
    const ServerState& state() const { return state_; }

    // Takes over a stream whose connect did not finish in time, which libpulse
    // cannot disconnect yet: it is ended as soon as the server makes it, so
    // no sink input of it stays behind.
    void retire(StreamPtr stream);

private:
    using Clock = std::chrono::steady_clock;

    bool usable() const;
    void subscribe();
    void askServerInfo();
    void askSink(std::uint32_t index);
    void askAllSinks();
    // One source by index, or with PA_INVALID_INDEX all of them.
    void askSources(std::uint32_t index);
    void askSinkInput(std::uint32_t index);
    static void onContextState(pa_context* c, void* connection);
    static void onServerEvent(pa_context* c, pa_subscription_event_type_t event, std::uint32_t index,
                              void* connection);
    static void onRetiredState(pa_stream* s, void* connection);

    // Tells onStateChanged_, if any.
    void stateChanged() const;

    std::string server_;
    std::chrono::milliseconds budget_;
    StateChanged onStateChanged_;
    std::optional<Clock::time_point> deadline_;
    MainloopPtr mainloop_;
    pa_mainloop_api* api_ = nullptr;
    ContextPtr context_;
    ServerState state_;
    // Declared after the context: they go before it does.
    std::vector<StreamPtr> retired_;
};

} // namespace sonivex::audio
