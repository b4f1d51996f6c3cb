/*
 * Serves requests from malloc and checks each against the rules of use, noting breaches in a list
 * while the run goes on. Requests are grouped by count into starts of four, and each live block
 * remembers its start and place. A release uses that record to judge the order, then drops it.
 */
#include "counting_heap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace sonivex::evidence {

CountingHeap::CountingHeap(std::function<bool()> deviceHeld)
    : deviceHeld_(std::move(deviceHeld))
{
}

CountingHeap::~CountingHeap()
{
    for (auto& [address, block] : live_)
        std::free(address);
}

audio::Heap CountingHeap::heap()
{
    // Both callbacks hold this object's address, so it must outlive the heap it hands out.
    return {[this](std::size_t size) { return allocate(size); }, [this](void* block) { release(block); }};
}

void* CountingHeap::allocate(std::size_t size)
{
    if (requestsInStart_ == 0) {
        ++startNumber_;
        if (!live_.empty())
            violations_.push_back("a start asked for blocks while " + std::to_string(live_.size()) +
                                  " were still held");
        if (deviceHeld_())
            violations_.push_back("blocks were asked for while a device was open");
    }
    const std::size_t order = requestsInStart_;
    // A refused request takes a place too: with the second refused, the others hold 0, 2 and 3.
    requestsInStart_ = (requestsInStart_ + 1) % BLOCKS_PER_START;

    // Compared before the count goes up: refuseRequest(2) after 10 requests stores 12, so the
    // thirteenth gets nothing.
    const bool refuse = refused_ && *refused_ == requests_;
    ++requests_;
    if (refuse) {
        refused_.reset();
        return nullptr;
    }
    void* address = std::malloc(size);
    std::memset(address, FRESH_BLOCK_PATTERN, size);
    live_.emplace(address, Block{size, startNumber_, order});
    ++obtained_;
    return address;
}

void CountingHeap::release(void* address)
{
    const auto it = live_.find(address);
    if (it == live_.end()) {
        // Not freed: it is not ours, or it is gone already.
        violations_.push_back("a block was given back that is not held (twice, or never obtained)");
        return;
    }
    // Copied, since the erase below destroys the entry.
    const Block block = it->second;
    auto [last, first] = lastGivenBack_.try_emplace(block.startNumber, block.order);
    if (!first) {
        if (block.order < last->second)
            violations_.push_back("blocks of a start were given back out of the order they were obtained");
        last->second = block.order;
    }
    live_.erase(it);
    std::free(address);
    ++givenBack_;
    bool startStillHeld = false;
    for (const auto& [a, b] : live_)
        startStillHeld = startStillHeld || b.startNumber == block.startNumber;
    // Once none of its blocks is held, the start's order record goes too.
    if (!startStillHeld)
        lastGivenBack_.erase(block.startNumber);
}

} // namespace sonivex::evidence
