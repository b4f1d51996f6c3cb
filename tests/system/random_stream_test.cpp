// The stream under a long random sequence of events on the virtual device.
// The seed is printed; SONIVEX_SEED repeats a run, SONIVEX_EVENTS sets its
// length.
#include "stream_sequence.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sonivex::evidence {
namespace {

constexpr std::uint64_t DEFAULT_SEED = 0x50E1C5'2024;
constexpr std::size_t DEFAULT_EVENTS = 300'000;

TEST(RandomStream, KeepsEveryRuleThroughoutALongRandomSequence)
{
    const std::uint64_t seed = seedFromEnvironment(DEFAULT_SEED);
    const std::size_t events = countFromEnvironment("SONIVEX_EVENTS", DEFAULT_EVENTS);
    StreamSequence sequence(seed);
    const auto start = std::chrono::steady_clock::now();
    sequence.run(events);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const SequenceReport& r = sequence.report();
    printReport("random stream run", r, took.count());

    EXPECT_FALSE(r.failure.has_value()) << *r.failure;
    EXPECT_EQ(r.events, events);
    // A run that never got the stream going would prove little.
    EXPECT_GT(r.buffersPlayed, events / 20);
}

} // namespace
} // namespace sonivex::evidence
