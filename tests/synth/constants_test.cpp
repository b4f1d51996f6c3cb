// The constants' exact values: the samples depend on every bit of them.
#include "synth/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace sonivex::synth {
namespace {

TEST(Constants, SamplePeriodHasTheExtendedBitsOfOneOver44100)
{
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    // The x87 extended format keeps the significand in the low 8 bytes and sign and exponent in
    // the next 2. Any bytes after that are padding and are not compared.
    std::memcpy(&significand, &SAMPLE_PERIOD, sizeof significand);
    std::memcpy(&signAndExponent, reinterpret_cast<const std::uint8_t*>(&SAMPLE_PERIOD) + 8,
                sizeof signAndExponent);
    EXPECT_EQ(significand, 0xBE37C63A8F8BB6E7u);
    // 2^-79 times a 64-bit significand is 2^-16 times 1.x; bias 16383.
    EXPECT_EQ(signAndExponent, 16383 - 16);
    // volatile makes the division happen at run time, so the constant is compared with what the
    // processor computes.
    volatile long double rate = SAMPLE_RATE_HZ;
    EXPECT_EQ(SAMPLE_PERIOD, 1.0L / rate);
}

TEST(Constants, TurnIsTheDoubleNearest6_28318AndNotTwoPi)
{
    EXPECT_EQ(PHASE_TURN, std::strtod("6.28318", nullptr));
    EXPECT_EQ(HALF_TURN, std::strtod("3.14159", nullptr));
    EXPECT_EQ(HALF_TURN * 2, PHASE_TURN);
    // 2 pi is about 6.2831853072, so the gap to 6.28318 is about 0.0000053072.
    EXPECT_NEAR(2 * std::numbers::pi - PHASE_TURN, 5.3072e-6, 1e-10);
}

TEST(Constants, BufferHolds4096StereoFramesOf16Bits)
{
    EXPECT_EQ(BUFFER_BYTES, 16'384u);
    EXPECT_EQ(FRAMES_PER_BUFFER, 4'096u);
    EXPECT_EQ(BYTES_PER_FRAME, 4u);
}

} // namespace
} // namespace sonivex::synth
