// What a client's stream lost on a test server, told apart from what the
// server's graph did to every client alike: the frame check's comparison of
// a recording of the sink with the frames played, where each run of silence
// inside the signal is a dropout (the graph played a cycle without data)
// with the played frames lost with it. The reference client's figures
// (server-check.sh, through frame-check).
//
// Pure computation; any thread.
#pragma once

#include "frame_check.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sonivex::audio::testing {

// Heard frames after the start of a dropout within which a skip forward
// still belongs to it: the graph catches up soon after it played silence.
inline constexpr std::size_t CATCH_UP_FRAMES = 4 * 1024;

struct Dropout {
    std::size_t heardAt = 0;      // the recorded frame where it starts
    std::size_t silentFrames = 0; // none when the graph's first cycles went without the signal
    std::size_t lostFrames = 0;   // played frames never heard; none when they were only delayed

    bool operator==(const Dropout&) const = default;
};

struct DropoutReport {
    std::size_t played = 0;
    std::size_t heardExactly = 0;
    std::vector<Dropout> dropouts;
    // Every departure a dropout does not explain (a changed, shifted or
    // repeated frame, a missing start or end), in words.
    std::vector<std::string> faults;
    std::vector<std::string> notes; // the frame check's first departures
};

// `played` must hold no silent frame (a fault otherwise), so that silence
// heard is never the signal. The recording may start up to CATCH_UP_FRAMES
// late (a dropout without silence: the graph's first cycles went without the
// signal), and may skip forward within CATCH_UP_FRAMES of a dropout's start,
// which counts with that dropout.
DropoutReport reportDropouts(const std::vector<synth::Frame>& heard, const std::vector<synth::Frame>& played);

} // namespace sonivex::audio::testing
