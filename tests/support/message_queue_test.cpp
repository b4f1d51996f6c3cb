// The queue window: what a backend's thread posts comes out on the test's
// thread, in order.
#include "message_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;

TEST(QueueWindowTest, DeliversInPostingOrderAcrossThreadsAndTimesOutWhenEmpty)
{
    QueueWindow win;
    EXPECT_FALSE(win.waitPop(1ms).has_value());

    constexpr std::uint32_t COUNT = 1000;
    std::thread poster([&] {
        for (std::uint32_t i = 0; i < COUNT; ++i)
            win.postMessage(Message{MM_WOM_DONE, 0, i, 0});
    });
    for (std::uint32_t i = 0; i < COUNT; ++i) {
        const auto m = win.waitPop(5s);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->lParam, i);
    }
    poster.join();
    EXPECT_FALSE(win.tryPop().has_value());
}

} // namespace
} // namespace sonivex::audio
