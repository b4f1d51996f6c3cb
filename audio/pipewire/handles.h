// Owning handles for libpipewire's objects. Each deleter is the one call
// that ends its object; a proxy's listeners must be removed before its
// handle goes (the observer does so under the loop's lock).
#pragma once

#include <pipewire/pipewire.h>

#include <memory>

namespace sonivex::audio::pipewire {

struct ThreadLoopDeleter {
    void operator()(pw_thread_loop* loop) const { pw_thread_loop_destroy(loop); }
};
struct ContextDeleter {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
struct CoreDeleter {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
struct ProxyDeleter {
    void operator()(pw_proxy* proxy) const { pw_proxy_destroy(proxy); }
};

using ThreadLoopPtr = std::unique_ptr<pw_thread_loop, ThreadLoopDeleter>;
using ContextPtr = std::unique_ptr<pw_context, ContextDeleter>;
using CorePtr = std::unique_ptr<pw_core, CoreDeleter>;
using ProxyPtr = std::unique_ptr<pw_proxy, ProxyDeleter>;

// A listener's hook, removed when it goes: before the proxy or core it
// listens to.
class Hook {
public:
    Hook() { spa_zero(hook_); }
    ~Hook() { remove(); }
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;
    spa_hook* get() { return &hook_; }
    void remove()
    {
        if (hook_.link.next != nullptr)
            spa_hook_remove(&hook_);
        spa_zero(hook_);
    }

private:
    spa_hook hook_;
};

} // namespace sonivex::audio::pipewire
