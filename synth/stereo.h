// The stereo vocabulary shared by everything that handles the stream's
// frames: one 16-bit frame as written, and a gain per channel.
// Plain data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sonivex::synth {

// One frame as the program writes it, 16-bit stereo at 44,100 Hz.
struct Frame {
    std::int16_t left = 0;
    std::int16_t right = 0;

    // Channel 0 is the left.
    std::int16_t operator[](std::size_t channel) const { return channel == 0 ? left : right; }
    bool operator==(const Frame&) const = default;
};

// A linear gain per channel, 1.0 at 0 dB, as libpulse's
// pa_sw_volume_to_linear gives it; left then right.
struct ChannelGains {
    double left = 1.0;
    double right = 1.0;

    // Channel 0 is the left.
    double operator[](std::size_t channel) const { return channel == 0 ? left : right; }
    double& operator[](std::size_t channel) { return channel == 0 ? left : right; }
    bool operator==(const ChannelGains&) const = default;
};

} // namespace sonivex::synth
