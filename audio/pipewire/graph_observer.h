// A read-only observer of PipeWire's own graph: the registry's nodes, ports
// and links, each node's Format and Props params, and the rate each driver's
// clock runs at (from the profiler, while a driver runs). It keeps a
// snapshot from the server's events and hands a copy to whoever asks; it
// never changes the graph.
//
// Thread contract:
// - open() and the destructor: one thread, the caller's (the UI thread).
//   open() waits for the server at most its budget; the destructor asks the
//   server nothing and waits only for the observer's own thread to end.
//   Never destroy the observer from its change callback.
// - snapshot() and connected(): any thread, at any time; they read what the
//   observer's thread last stored, under a mutex, and never wait on the
//   server.
// - The change callback runs on the observer's thread ("sonivex-pipewire"),
//   with the snapshot's mutex not held (the loop's own lock is, as for every
//   event there). It runs once the snapshot changed and the server has
//   answered a round trip begun after the change, with no param read left
//   open: a burst of graph events within one round trip is one call, and
//   the snapshot it finds holds the new Format and Props. Where the server
//   goes, it runs at once. It may only post (a queued event, a flag): never
//   touch a widget, never block, never wait for another thread that may be
//   destroying the observer, never call back into the observer but
//   snapshot() and connected().
#pragma once

#include "route/graph.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace sonivex::audio::pipewire {

class GraphObserver {
public:
    using ChangeCallback = std::function<void()>;

    // The time open() may take at most on a slow server: the first
    // snapshot comes after a few round trips, well under this on a
    // healthy one.
    static constexpr std::chrono::milliseconds OPEN_BUDGET{2000};

    // Connects to `remote` (remote.h; empty for libpipewire's own choice)
    // and waits for a complete first snapshot. Nothing where the server
    // cannot be reached or does not answer within the budget.
    static std::unique_ptr<GraphObserver> open(const std::string& remote, ChangeCallback onChange,
                                               std::chrono::milliseconds budget = OPEN_BUDGET);

    ~GraphObserver();
    GraphObserver(const GraphObserver&) = delete;
    GraphObserver& operator=(const GraphObserver&) = delete;

    route::Graph snapshot() const;
    // False once the server has gone; the snapshot is then the last seen.
    bool connected() const;

    struct State;

private:
    explicit GraphObserver(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace sonivex::audio::pipewire
