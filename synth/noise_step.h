// The noise generator's step, inline so the fast fill keeps the state in a
// register.
#pragma once

#include <cstdint>

namespace sonivex::synth {

inline constexpr std::uint64_t RANDOM_MULTIPLIER = 0x0000'015A'0000'4E35;
inline constexpr std::uint64_t RANDOM_INCREMENT = 1;

// Modulo 2^64 by unsigned wrap-around.
inline std::uint64_t nextRandomState(std::uint64_t state)
{
    return state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
}

// Bits 32 to 62 of the state.
inline std::uint32_t randomResult(std::uint64_t state)
{
    constexpr unsigned shift = 32;
    constexpr std::uint64_t mask = 0x7FFF'FFFF;
    return static_cast<std::uint32_t>((state >> shift) & mask);
}

} // namespace sonivex::synth
