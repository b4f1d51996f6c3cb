/*
 * Mirrors a PipeWire server's graph in memory by turning registry, node and profiler events into a
 * route::Graph. open starts the loop's thread, connects, and blocks until the first copy is whole;
 * after that the static handlers of State keep it current on that thread. A handler stores its
 * news under the mutex, lets the mutex go and calls changed, which asks for a sync; onDone repeats
 * the sync while requests were sent behind it, then wakes open or runs the callback. Where both
 * locks are held, the loop's is taken first and the mutex inside it, and readers take the mutex
 * alone.
 */
#include "audio/pipewire/graph_observer.h"

#include "audio/pipewire/handles.h"
#include "audio/pipewire/pods.h"

#include <pipewire/extensions/profiler.h>
#include <pipewire/impl-module.h>
#include <spa/param/param.h>
#include <spa/utils/dict.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace sonivex::audio::pipewire {

namespace {

constexpr const char* LOOP_NAME = "sonivex-pipewire";
constexpr std::int64_t NANOSECONDS_PER_MILLISECOND = 1'000'000;

// Copies the strings, since the dictionary belongs to the library and lasts only as long as the
// event that brought it. A null dictionary gives an empty map, and an item lacking its key or
// value is skipped.
std::map<std::string, std::string> propertiesOf(const spa_dict* dict)
{
    std::map<std::string, std::string> out;
    if (dict == nullptr)
        return out;
    const spa_dict_item* item = nullptr;
    spa_dict_for_each(item, dict)
    {
        if (item->key != nullptr && item->value != nullptr)
            out[item->key] = item->value;
    }
    return out;
}

std::optional<std::uint32_t> idFrom(const spa_dict* dict, const char* key)
{
    const char* v = dict != nullptr ? spa_dict_lookup(dict, key) : nullptr;
    // The empty string has to be turned away here: strtoul would stop at its start, find the
    // terminator there and pass it off as id 0. Further down "42" gives 42, while "42x" stops at
    // the x and gives nothing.
    if (v == nullptr || *v == '\0')
        return std::nullopt;
    char* end = nullptr;
    const unsigned long n = std::strtoul(v, &end, 10);
    return *end == '\0' ? std::optional(static_cast<std::uint32_t>(n)) : std::nullopt;
}

void initLibrary()
{
    // Shared by every open in the process, so a second observer finds the library already
    // initialised.
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

} // namespace

// Everything below runs on the loop's thread, or under its lock.
struct GraphObserver::State {
    // What one node's events need. Its address is handed to the library as listener data, so it
    // lives on the heap behind a unique_ptr and stays put when bindNode moves the pointer into
    // bound.
    struct BoundNode {
        State* state = nullptr;
        route::ObjectId id = 0;
        ProxyPtr proxy;
        Hook listener;
        // The flags each param had when last read: a change turns its
        // serial bit, and the param is read anew.
        std::map<std::uint32_t, std::uint32_t> paramFlags;
        int formatSeq = -1;
        int propsSeq = -1;
        // False from the start of a Props read until that read's first object has arrived.
        bool propsFresh = false;
    };

    // The order of these members matters: they are destroyed from the last to the first, so hooks
    // go before what they listen to, and the context before its loop. open relies on this where it
    // gives up before there is an observer to clean up.
    ChangeCallback onChange;
    ThreadLoopPtr loop;
    ContextPtr context;
    CorePtr core;
    Hook coreListener;
    ProxyPtr registry;
    Hook registryListener;
    ProxyPtr profiler;
    Hook profilerListener;
    std::map<route::ObjectId, std::unique_ptr<BoundNode>> bound;

    // Requests sent since the last sync; the snapshot is complete once a
    // sync comes back with none sent after it: the first one, and again
    // after each change.
    int requestsSinceSync = 0;
    int syncSeq = -1;
    bool syncInFlight = false;
    bool settled = false;
    bool failed = false;
    // The snapshot changed since the change callback last ran.
    bool changedSinceCall = false;

    // Not recursive, and onChange may call snapshot, which locks it. So it must be free whenever
    // changed, readParam or tell is called.
    mutable std::mutex mutex; // guards graph and online
    route::Graph graph;
    bool online = true;

    // A change is told once the server has answered a sync sent after it,
    // with no read begun since: every param read the change started is in
    // the snapshot by then, and a burst of events within one round trip
    // (a stream moved: links gone and made, formats read anew) is one call.
    void changed()
    {
        // While the first snapshot is still being gathered there is nobody to tell, and the sync
        // sent by open is already under way.
        if (!settled)
            return;
        changedSinceCall = true;
        // At most one sync is in flight. If one is, its answer finds changedSinceCall set and
        // makes the call, so a second sync would add nothing.
        if (!syncInFlight)
            sync();
    }

    void sync()
    {
        requestsSinceSync = 0;
        syncInFlight = true;
        syncSeq = pw_core_sync(core.get(), PW_ID_CORE, syncSeq);
    }

    void tell()
    {
        changedSinceCall = false;
        if (onChange)
            onChange();
    }

    // -- core
    static void onDone(void* data, std::uint32_t id, int seq)
    {
        auto* s = static_cast<State*>(data);
        if (id != PW_ID_CORE || seq != s->syncSeq)
            return;
        s->syncInFlight = false;
        // The first snapshot usually takes three rounds. The first answer comes behind the
        // globals, whose nodes were bound meanwhile; the second behind the nodes' info, which
        // started param reads; the third behind the params. With nothing requested during that
        // last round, the count is 0 and the snapshot is whole.
        if (s->requestsSinceSync > 0) {
            s->sync();
            return;
        }
        if (!s->settled) {
            // Settles once and for good. This wakes open instead of running the callback, because
            // the first snapshot is open's result and not a change.
            s->settled = true;
            pw_thread_loop_signal(s->loop.get(), false);
        } else if (s->changedSinceCall) {
            s->tell();
        }
    }

    static void onError(void* data, std::uint32_t id, int, int res, const char*)
    {
        auto* s = static_cast<State*>(data);
        // The connection itself failed or broke: the snapshot stays as
        // last seen. An error about one object (a node gone while it was
        // read) changes nothing here.
        if (id != PW_ID_CORE || res != -EPIPE)
            return;
        {
            const std::lock_guard lock(s->mutex);
            s->online = false;
        }
        // Ends the wait in open early if the server breaks before the first snapshot is whole;
        // open then returns nothing without using up its budget.
        s->failed = true;
        pw_thread_loop_signal(s->loop.get(), false);
        // No sync can come back from a server that has gone.
        if (s->settled)
            s->tell();
    }

    // -- registry
    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props)
    {
        auto* s = static_cast<State*>(data);
        const std::string_view t = type;
        if (t == PW_TYPE_INTERFACE_Node) {
            s->bindNode(id, props);
        } else if (t == PW_TYPE_INTERFACE_Port) {
            const auto node = idFrom(props, PW_KEY_NODE_ID);
            const char* dir = spa_dict_lookup(props, PW_KEY_PORT_DIRECTION);
            // A port that cannot be placed on a node, or has no direction, is left out of the
            // graph.
            if (!node || dir == nullptr)
                return;
            route::Port port;
            port.id = id;
            port.node = *node;
            port.direction = std::strcmp(dir, "out") == 0 ? route::Direction::Output : route::Direction::Input;
            const char* monitor = spa_dict_lookup(props, PW_KEY_PORT_MONITOR);
            port.monitor = monitor != nullptr && std::strcmp(monitor, "true") == 0;
            const char* name = spa_dict_lookup(props, PW_KEY_PORT_NAME);
            port.name = name != nullptr ? name : "";
            {
                const std::lock_guard lock(s->mutex);
                s->graph.ports[id] = port;
            }
            s->changed();
        } else if (t == PW_TYPE_INTERFACE_Link) {
            const auto outNode = idFrom(props, PW_KEY_LINK_OUTPUT_NODE);
            const auto outPort = idFrom(props, PW_KEY_LINK_OUTPUT_PORT);
            const auto inNode = idFrom(props, PW_KEY_LINK_INPUT_NODE);
            const auto inPort = idFrom(props, PW_KEY_LINK_INPUT_PORT);
            // A link is kept only with all four of its ends known; id 0 never stands in for a
            // missing one.
            if (!outNode || !outPort || !inNode || !inPort)
                return;
            {
                const std::lock_guard lock(s->mutex);
                s->graph.links.push_back({id, *outNode, *outPort, *inNode, *inPort});
            }
            s->changed();
        } else if (t == PW_TYPE_INTERFACE_Profiler && !s->profiler) {
            s->bindProfiler(id);
        }
    }

    static void onGlobalRemove(void* data, std::uint32_t id)
    {
        auto* s = static_cast<State*>(data);
        if (const auto found = s->bound.find(id); found != s->bound.end()) {
            // The hook comes off before the erase destroys the proxy it listens to. From then on
            // no event can reach the freed BoundNode.
            found->second->listener.remove();
            s->bound.erase(found);
        }
        {
            const std::lock_guard lock(s->mutex);
            // The server gives only an id and not the kind of object, so each container is tried.
            // Ids are unique among the live globals, so at most one of them holds it. An object
            // kept in none of them still leads to changed.
            s->graph.nodes.erase(id);
            s->graph.ports.erase(id);
            std::erase_if(s->graph.links, [id](const route::Link& l) { return l.id == id; });
        }
        s->changed();
    }

    void bindNode(route::ObjectId id, const spa_dict* props)
    {
        auto* proxy = static_cast<pw_proxy*>(
            pw_registry_bind(reinterpret_cast<pw_registry*>(registry.get()), id, PW_TYPE_INTERFACE_Node,
                             PW_VERSION_NODE, 0));
        if (proxy == nullptr)
            return;
        auto node = std::make_unique<BoundNode>();
        node->state = this;
        node->id = id;
        node->proxy.reset(proxy);
        static const pw_node_events events = [] {
            pw_node_events e{};
            e.version = PW_VERSION_NODE_EVENTS;
            e.info = onNodeInfo;
            e.param = onNodeParam;
            return e;
        }();
        // No info can arrive before the graph entry and bound are filled in below: events are
        // dispatched by this same thread, which is still busy in this handler.
        pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), node->listener.get(), &events, node.get());
        {
            const std::lock_guard lock(mutex);
            route::Node& n = graph.nodes[id];
            n.id = id;
            n.properties = propertiesOf(props);
        }
        bound[id] = std::move(node);
        // Binding counts as a request because the server replies with the node's info, and that in
        // turn starts the param reads. Without the count, a sync already in flight could declare
        // the snapshot whole before either arrived.
        ++requestsSinceSync;
        changed();
    }

    static void onNodeInfo(void* data, const pw_node_info* info)
    {
        auto* node = static_cast<BoundNode*>(data);
        State* s = node->state;
        if ((info->change_mask & PW_NODE_CHANGE_MASK_PROPS) != 0) {
            const std::lock_guard lock(s->mutex);
            // The info's properties replace those the registry announced, rather than being merged
            // into them.
            s->graph.nodes[node->id].properties = propertiesOf(info->props);
        }
        if ((info->change_mask & PW_NODE_CHANGE_MASK_PARAMS) != 0)
            for (std::uint32_t i = 0; i < info->n_params; ++i) {
                const spa_param_info& p = info->params[i];
                // Other params are of no use to the graph, and one without the read flag cannot be
                // asked for.
                if ((p.id != SPA_PARAM_Format && p.id != SPA_PARAM_Props) || (p.flags & SPA_PARAM_INFO_READ) == 0)
                    continue;
                const auto seen = node->paramFlags.find(p.id);
                if (seen != node->paramFlags.end() && seen->second == p.flags)
                    continue;
                // Stored before the read, so a later info event with the same flags, sent for some
                // other change, does not start the read again.
                node->paramFlags[p.id] = p.flags;
                s->readParam(*node, p.id);
            }
        s->changed();
    }

    // The results carry the sequence number the call returns, which marks
    // the newest read of each param.
    void readParam(BoundNode& node, std::uint32_t id)
    {
        const int seq = pw_node_enum_params(reinterpret_cast<pw_node*>(node.proxy.get()), 0, id, 0, UINT32_MAX, nullptr);
        // The two params are renewed differently. A node with no format sends no result at all, so
        // the old one must be cleared now or it would stay for good. Old Props stay visible until
        // the first new object replaces them.
        if (id == SPA_PARAM_Format) {
            node.formatSeq = seq;
            // A node that suspends has no format until it runs again.
            const std::lock_guard lock(mutex);
            graph.nodes[node.id].format.reset();
        } else {
            node.propsSeq = seq;
            node.propsFresh = false;
        }
        ++requestsSinceSync;
    }

    static void onNodeParam(void* data, int seq, std::uint32_t id, std::uint32_t, std::uint32_t,
                            const spa_pod* param)
    {
        auto* node = static_cast<BoundNode*>(data);
        State* s = node->state;
        {
            const std::lock_guard lock(s->mutex);
            route::Node& n = s->graph.nodes[node->id];
            // Results of an overtaken read are dropped. If a Format read numbered 7 is followed by
            // one numbered 8, formatSeq is 8 and a late result of 7 falls through to the return
            // below.
            if (id == SPA_PARAM_Format && seq == node->formatSeq) {
                n.format = formatFrom(param);
            } else if (id == SPA_PARAM_Props && seq == node->propsSeq) {
                // The first object of a new read replaces what was kept;
                // the next ones add their part.
                if (!node->propsFresh || !n.props)
                    n.props = route::NodeProps{};
                node->propsFresh = true;
                mergeProps(param, *n.props);
            } else {
                return;
            }
        }
        s->changed();
    }

    // Not counted in requestsSinceSync: profiles come only while a driver runs, so open does not
    // wait for them and the first snapshot may lack graph rates.
    void bindProfiler(route::ObjectId id)
    {
        auto* proxy = static_cast<pw_proxy*>(
            pw_registry_bind(reinterpret_cast<pw_registry*>(registry.get()), id, PW_TYPE_INTERFACE_Profiler,
                             PW_VERSION_PROFILER, 0));
        if (proxy == nullptr)
            return;
        profiler.reset(proxy);
        static const pw_profiler_events events = [] {
            pw_profiler_events e{};
            e.version = PW_VERSION_PROFILER_EVENTS;
            e.profile = onProfile;
            return e;
        }();
        pw_profiler_add_listener(reinterpret_cast<pw_profiler*>(proxy), profilerListener.get(), &events, this);
    }

    // Every cycle of every running driver: only a change of a node's rate
    // changes the snapshot. A node keeps the rate last seen when its driver
    // stops.
    static void onProfile(void* data, const spa_pod* pod)
    {
        auto* s = static_cast<State*>(data);
        bool change = false;
        {
            const std::lock_guard lock(s->mutex);
            for (const DriverClock& clock : clocksFrom(pod)) {
                // Uses find, so an id the registry has not announced creates no empty node. With
                // driver 40 at 48000 Hz and followers 51 and 52, all three get 48000; the next
                // cycle finds the same rate and leaves change false.
                auto place = [&](route::ObjectId node) {
                    const auto found = s->graph.nodes.find(node);
                    if (found != s->graph.nodes.end() && found->second.graphRateHz != clock.rateHz) {
                        found->second.graphRateHz = clock.rateHz;
                        change = true;
                    }
                };
                place(clock.driver);
                for (const route::ObjectId f : clock.followers)
                    place(f);
            }
        }
        if (change)
            s->changed();
    }
};

GraphObserver::GraphObserver(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<GraphObserver> GraphObserver::open(const std::string& remote, ChangeCallback onChange,
                                                   std::chrono::milliseconds budget)
{
    initLibrary();
    auto s = std::make_unique<State>();
    s->onChange = std::move(onChange);
    s->loop.reset(pw_thread_loop_new(LOOP_NAME, nullptr));
    if (!s->loop)
        return nullptr;
    // The context and its module are set up before the thread starts, so no lock is needed yet.
    // Once it runs, each call on the connection from this thread needs the loop's lock.
    s->context.reset(pw_context_new(pw_thread_loop_get_loop(s->loop.get()), nullptr, 0));
    // The profiler's protocol: without it the server's profiler cannot be
    // bound, and the graph's rate stays unknown.
    if (!s->context || pw_context_load_module(s->context.get(), PW_EXTENSION_MODULE_PROFILER, nullptr, nullptr) == nullptr ||
        pw_thread_loop_start(s->loop.get()) < 0)
        return nullptr;
    auto observer = std::unique_ptr<GraphObserver>(new GraphObserver(std::move(s)));
    State& st = *observer->state_;
    pw_thread_loop_lock(st.loop.get());
    pw_properties* props = remote.empty() ? nullptr : pw_properties_new(PW_KEY_REMOTE_NAME, remote.c_str(), nullptr);
    // The context takes over props, whether or not the connection succeeds, so they are not freed
    // here.
    st.core.reset(pw_context_connect(st.context.get(), props, 0));
    bool ready = false;
    if (st.core) {
        static const pw_core_events coreEvents = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.done = State::onDone;
            e.error = State::onError;
            return e;
        }();
        static const pw_registry_events registryEvents = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = State::onGlobal;
            e.global_remove = State::onGlobalRemove;
            return e;
        }();
        // Listening starts before the registry is asked for, so an error on the connection is not
        // missed. The lock is held throughout, so the thread cannot dispatch a global before its
        // listener is in place.
        pw_core_add_listener(st.core.get(), st.coreListener.get(), &coreEvents, &st);
        st.registry.reset(reinterpret_cast<pw_proxy*>(pw_core_get_registry(st.core.get(), PW_VERSION_REGISTRY, 0)));
        if (st.registry) {
            pw_registry_add_listener(reinterpret_cast<pw_registry*>(st.registry.get()), st.registryListener.get(),
                                     &registryEvents, &st);
            st.sync();
            timespec deadline{};
            // An absolute deadline: 2000 ms become 2,000,000,000 ns from now, and waking up early
            // does not extend it.
            pw_thread_loop_get_time(st.loop.get(), &deadline, budget.count() * NANOSECONDS_PER_MILLISECOND);
            // Waiting releases the loop's lock, which lets the thread handle events. The flags are
            // tested again after each wake-up, and a timeout or error leaves the loop with settled
            // still false.
            while (!st.settled && !st.failed)
                if (pw_thread_loop_timed_wait_full(st.loop.get(), &deadline) != 0)
                    break;
            // Both flags count, as the connection can break after settling but before this thread
            // has the lock back.
            ready = st.settled && !st.failed;
        }
    }
    pw_thread_loop_unlock(st.loop.get());
    if (!ready)
        return nullptr; // the destructor takes down what was made
    return observer;
}

GraphObserver::~GraphObserver()
{
    State& s = *state_;
    if (s.loop) {
        // Every listener off and every proxy gone under the lock, while the
        // thread may still dispatch; then the thread ends.
        pw_thread_loop_lock(s.loop.get());
        for (auto& [id, node] : s.bound)
            node->listener.remove();
        s.bound.clear();
        s.profilerListener.remove();
        s.profiler.reset();
        s.registryListener.remove();
        s.registry.reset();
        s.coreListener.remove();
        pw_thread_loop_unlock(s.loop.get());
        // Joins the thread, so the lock must be released first: a thread waiting for it would
        // never end.
        pw_thread_loop_stop(s.loop.get());
    }
    // With the thread gone nothing else uses the connection, so it is closed without the lock,
    // then the context, and last the loop that the context runs on.
    s.core.reset();
    s.context.reset();
    s.loop.reset();
}

route::Graph GraphObserver::snapshot() const
{
    const std::lock_guard lock(state_->mutex);
    // The copy is made before the lock is released, so the caller's graph never changes under it.
    return state_->graph;
}

bool GraphObserver::connected() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->online;
}

} // namespace sonivex::audio::pipewire
