// How long the real-server tests wait for what should come, shared so that
// they agree with each other and with the backend's own budget.
#pragma once

#include "audio/pulse/backend.h"
#include "synth/synth.h"

#include <chrono>
#include <cstddef>

namespace sonivex::audio::testing {

// The longest the backend waits for the server in one call: an answer or a
// notification that should come takes no longer.
inline constexpr std::chrono::milliseconds ANSWER = PulseWaveBackend::DEFAULT_WAIT_BUDGET;
// A window running the backend answers within the backend's budget and the
// time to handle the event that follows, generous for a loaded machine.
inline constexpr std::chrono::milliseconds WINDOW_ANSWER = ANSWER + std::chrono::seconds(1);
inline constexpr int WINDOW_ANSWER_MS = static_cast<int>(WINDOW_ANSWER.count());
// Half a second of sound.
inline constexpr std::size_t HEARD_FRAMES = synth::SAMPLE_RATE_HZ / 2;
// How long the sink's monitor may take to hear that much of a stream just
// started, generous for a loaded machine.
inline constexpr int HEARD_WITHIN_MS = 10'000;

} // namespace sonivex::audio::testing
