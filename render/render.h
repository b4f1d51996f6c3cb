// The frames of one signal as the program plays them from a fresh start.
#pragma once

#include "synth/synth.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace sonivex::render {

// Receives consecutive bytes; returns false to stop on a write failure.
using ByteSink = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

// A fresh generator with the signal selected (noise from the first random
// state), filled buffer by buffer with FillBuffer; the last buffer is cut
// to the frame count. Returns false if the sink failed.
bool renderFrames(synth::Signal signal, std::uint64_t frames, const ByteSink& sink);

} // namespace sonivex::render
