// The stream's heap step for long random runs: real blocks from malloc,
// counted, with every rule of their use checked as it happens. Unlike a
// recording heap it keeps nothing once a block is back, so a run of any
// length stays small.
//
// Rules: the four blocks of a start are asked for in one go while nothing
// else is held and no device is open; each is given back once, in the order
// it was obtained; nothing else is given back.
//
// Thread contract: one thread, the stream's.
#pragma once

#include "audio/stream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sonivex::evidence {

class CountingHeap {
public:
    static constexpr std::uint8_t FRESH_BLOCK_PATTERN = 0xA5;
    static constexpr std::size_t BLOCKS_PER_START = 4;

    // `deviceHeld` tells whether a device is open at the moment of a request.
    explicit CountingHeap(std::function<bool()> deviceHeld);
    ~CountingHeap();
    CountingHeap(const CountingHeap&) = delete;
    CountingHeap& operator=(const CountingHeap&) = delete;

    audio::Heap heap();

    // The n-th request from now (0 = the next one) gets nothing.
    void refuseRequest(std::size_t n) { refused_ = requests_ + n; }
    bool refusalArmed() const { return refused_.has_value(); }

    std::size_t held() const { return live_.size(); }
    std::size_t requests() const { return requests_; }
    std::size_t obtained() const { return obtained_; }
    std::size_t givenBack() const { return givenBack_; }
    // Every broken rule so far, in words.
    const std::vector<std::string>& violations() const { return violations_; }

private:
    struct Block {
        std::size_t size;
        std::size_t startNumber; // which run of four it belongs to
        std::size_t order;       // its place in that run
    };

    void* allocate(std::size_t size);
    void release(void* block);

    std::function<bool()> deviceHeld_;
    std::unordered_map<void*, Block> live_;
    std::size_t requests_ = 0;
    std::size_t obtained_ = 0;
    std::size_t givenBack_ = 0;
    std::size_t startNumber_ = 0;
    std::size_t requestsInStart_ = 0;
    // The order of the block of each start given back last.
    std::unordered_map<std::size_t, std::size_t> lastGivenBack_;
    std::optional<std::size_t> refused_;
    std::vector<std::string> violations_;
};

} // namespace sonivex::evidence
