// The per-sample rules shared by the reference and the fast fill: pure
// functions of their arguments, so each can be tested alone.
#pragma once

#include "synth/synth.h"

#include <cmath>
#include <cstdint>

namespace sonivex::synth {

inline constexpr std::uint32_t NOISE_VALUES = 65'536;
inline constexpr std::int32_t NOISE_OFFSET = 32'768;

// Truncates toward zero and keeps the low 16 bits as a signed sample.
inline std::int16_t toSample(long double value)
{
    return static_cast<std::int16_t>(static_cast<std::int64_t>(value));
}

// The sample of a tone at a phase: extended sine, both products extended.
inline std::int16_t toneSample(double phase, double gain)
{
    const long double sine = std::sin(static_cast<long double>(phase));
    return toSample(sine * SINE_SCALE * static_cast<long double>(gain));
}

// A sine of exactly zero counts as positive.
inline std::int16_t squareSample(long double sine, double gain)
{
    const long double level = sine >= 0 ? SQUARE_LEVEL : -SQUARE_LEVEL;
    return toSample(level * static_cast<long double>(gain));
}

inline std::int16_t noiseSample(std::uint32_t draw, double gain)
{
    const auto centred = static_cast<std::int32_t>(draw) - NOISE_OFFSET;
    return toSample(static_cast<long double>(centred) * static_cast<long double>(gain));
}

// C++ integer division truncates toward zero, as the mixes require; the
// left quotient is scaled, not the left sample.
inline std::int16_t mix4to1(std::int16_t left, std::int16_t right)
{
    return static_cast<std::int16_t>(4 * (left / 5) + right / 5);
}

inline std::int16_t mix1to1(std::int16_t left, std::int16_t right)
{
    return static_cast<std::int16_t>(left / 2 + right / 2);
}

// Frame layout: left then right, each little-endian.
inline void storeFrame(std::uint8_t* buffer, std::int32_t byteIndex, std::int16_t left, std::int16_t right)
{
    const auto l = static_cast<std::uint16_t>(left);
    const auto r = static_cast<std::uint16_t>(right);
    buffer[byteIndex] = static_cast<std::uint8_t>(l & 0xFF);
    buffer[byteIndex + 1] = static_cast<std::uint8_t>(l >> 8);
    buffer[byteIndex + 2] = static_cast<std::uint8_t>(r & 0xFF);
    buffer[byteIndex + 3] = static_cast<std::uint8_t>(r >> 8);
}

// Asks the buttons in the fill's fixed order of rules and writes once per
// rule whose button is checked; with exclusive buttons that is at most once,
// with none checked nothing is written.
template <typename WriteRule>
void forEachCheckedRule(const SignalChecks& c, WriteRule&& write)
{
    for (const Rule rule : RULES_IN_FILL_ORDER) {
        bool checked = false;
        for (const SignalInfo& info : SIGNALS)
            checked = checked || (info.rule == rule && c[info.signal]);
        if (checked)
            write(rule);
    }
}

} // namespace sonivex::synth
