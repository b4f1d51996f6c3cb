// A recording made elsewhere, checked as the program checks its own: its
// first sound found in the frames the program writes for the signal from a
// fresh start, then the path check and the measurement on the written
// frames around that place. A mono recording is set beside the written
// left channel: the path check compares it sample for sample as both
// channels of a stereo one, against the left written in both.
//
// Pure computation; any thread.
#pragma once

#include "analyse/wav_file.h"
#include "measure/measurement.h"
#include "pathcheck/path_check.h"
#include "synth/synth.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace sonivex::analyse {

// Written frames given to the check on each side of where the recording
// lies: room for the check's own search, which works best with half a
// second or more.
inline constexpr std::size_t ROOM_FRAMES = synth::SAMPLE_RATE_HZ;
// How far into the noise a recording's start is looked for. Noise never
// repeats, so a recording made later than this is not found.
inline constexpr std::size_t NOISE_SEARCH_SECONDS = 600;
inline constexpr std::size_t SECONDS_PER_MINUTE = 60;
// How far a tone is searched: it repeats every period (2,205 frames, 50 ms,
// at the longest), so one second holds every phase many times over.
inline constexpr std::size_t TONE_SEARCH_FRAMES = synth::SAMPLE_RATE_HZ;

// The stream volume the bar gives at `attenuationDb` (its position), as
// the backend plays it; a volume of 1 without one.
synth::ChannelGains streamVolumeFor(std::optional<int> attenuationDb);

// How precisely the file holds a sample, as the check allows for it.
pathcheck::SinkPrecision precisionOf(SampleFormat format);

struct Analysis {
    pathcheck::PathCheck check;
    measure::Measurement measurement;
    // The written frame, counted from a fresh start, heard at the
    // recording's first sound; nothing for a silent recording, or for a
    // tone that fits no phase (the check then judges it on the tone's
    // first seconds). A tone holds the same frames every period later.
    std::optional<std::size_t> foundAt;
};

// Noise whose start was not found within NOISE_SEARCH_SECONDS, in a
// recording whose spectrum resembles the noise's: no verdict can be given,
// as the frames it holds may lie further on. (A recording unlike the noise
// is analysed at its start, and measured as not holding it.)
struct NotFound {
    // At best, the share of the recording's first sound that the written
    // frames explained.
    double bestShare = 0.0;
};

// The analysis, where it can be made; or NotFound; or, for a recording too
// short to be found in the signal, one line saying so. A silent recording
// (nothing above measure::SILENCE_DBFS) is analysed at the signal's start.
// Whether it holds the signal is the measurement's outcome.
// Silent, or sound that does not hold the signal: told as such.
bool heldNoSignal(const Analysis& a);

std::variant<Analysis, NotFound, std::string> analyse(const WavRecording& recording, synth::Signal signal,
                                                      synth::ChannelGains streamVolume);

} // namespace sonivex::analyse
