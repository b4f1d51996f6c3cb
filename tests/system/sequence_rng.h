// The random source of the sequence tests: a seeded generator whose seed is
// printed, so any failing run can be repeated exactly.
//
// Thread contract: one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace sonivex::evidence {

// The seed and length of a run: the defaults unless the environment gives
// SONIVEX_SEED or the named count variable.
std::uint64_t seedFromEnvironment(std::uint64_t fallback);
std::size_t countFromEnvironment(const char* variable, std::size_t fallback);

class SequenceRng {
public:
    explicit SequenceRng(std::uint64_t seed) : engine_(seed) {}

    // Uniform in [0, n); n > 0. The modulo bias is far below what matters here.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    // True with probability per1000 / 1000.
    bool chance(unsigned per1000) { return below(1000) < per1000; }

private:
    std::mt19937_64 engine_; // the same numbers from a seed on every platform
};

} // namespace sonivex::evidence
