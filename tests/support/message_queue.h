// A callback window that only queues what it is sent, for tests and tools that
// run without a window system: the device posts (from any thread), the owner
// takes the messages out on its own thread and dispatches them itself.
#pragma once

#include "audio/wave.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace sonivex::audio {

class QueueWindow : public CallbackWindow {
public:
    void postMessage(const Message& m) override
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(m);
        }
        posted_.notify_all();
    }

    // The oldest message, or nothing when none is waiting.
    std::optional<Message> tryPop()
    {
        std::lock_guard lock(mutex_);
        return popLocked();
    }

    // The oldest message, waiting up to `timeout` for one to arrive.
    std::optional<Message> waitPop(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
        return popLocked();
    }

    // Everything waiting now, oldest first; the queue is left empty.
    std::vector<Message> takeAll()
    {
        std::lock_guard lock(mutex_);
        std::vector<Message> all(queue_.begin(), queue_.end());
        queue_.clear();
        return all;
    }

    std::size_t size() const
    {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::optional<Message> popLocked()
    {
        if (queue_.empty())
            return std::nullopt;
        Message m = queue_.front();
        queue_.pop_front();
        return m;
    }

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> queue_;
};

} // namespace sonivex::audio
