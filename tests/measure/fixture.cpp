/*
 * Makes each signal's written frames on first request and hands out references and spans into that
 * one cache. A std::map never moves its entries, so these stay valid while frames of other signals
 * are added.
 */
#include "fixture.h"

#include "recordings.h"

#include <array>
#include <map>

namespace sonivex::measure::test {

const std::vector<synth::Frame>& writtenOf(synth::Signal s)
{
    static std::map<synth::Signal, std::vector<synth::Frame>> cache;
    auto it = cache.find(s);
    if (it == cache.end())
        it = cache.emplace(s, pathcheck::test::writtenFrames(s, WRITTEN_FRAMES)).first;
    return it->second;
}

std::span<const synth::Frame> recordedOf(synth::Signal s)
{
    return std::span<const synth::Frame>(writtenOf(s)).subspan(RECORDED_FROM, RECORDED_FRAMES);
}

Measurement measured(synth::Signal s, std::span<const float> recording, std::size_t channels, std::uint32_t rateHz)
{
    return measure({s, writtenOf(s), recording, channels, rateHz});
}

} // namespace sonivex::measure::test
