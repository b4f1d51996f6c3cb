/*
 * Reads a run's seed and length from the environment; unset or empty means the fallback.
 */
#include "sequence_rng.h"

#include <cstdlib>
#include <string>

namespace sonivex::evidence {

std::uint64_t seedFromEnvironment(std::uint64_t fallback)
{
    const char* value = std::getenv("SONIVEX_SEED");
    if (value == nullptr || *value == '\0')
        return fallback;
    // Base 0 reads 0x10 as 16 and 010 as 8; text without a number throws.
    return std::stoull(value, nullptr, 0);
}

std::size_t countFromEnvironment(const char* variable, std::size_t fallback)
{
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return fallback;
    return std::stoull(value, nullptr, 0);
}

} // namespace sonivex::evidence
