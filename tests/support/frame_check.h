// Compares a recording of the sink with the frames the program wrote, frame
// for frame, and counts every way the two part: gaps of silence, frames lost,
// frames repeated, frames that differ. Also finds one written frame in a
// recording, to time when a change was heard.
//
// Pure computation; any thread.
#pragma once

#include "synth/stereo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio::testing {

// Digital silence in both channels.
inline bool silent(synth::Frame f)
{
    return f.left == 0 && f.right == 0;
}

// The frames of 16-bit little-endian stereo bytes; a partial frame at the
// end is left out.
std::vector<synth::Frame> framesOf(const std::vector<std::uint8_t>& bytes);
// `count` frames no two of which are alike and none silent: a made-up
// signal in which any lost, repeated or changed frame shows.
std::vector<synth::Frame> distinctFrames(std::size_t count);

struct FrameCheck {
    bool aligned = false;           // both hold sound to line up
    std::size_t offset = 0;         // recorded frame that holds written frame 0
    std::size_t compared = 0;       // frames found equal
    std::size_t writtenReached = 0; // written frames accounted for, up to the last one heard
    std::size_t gaps = 0;           // runs of silence, in one channel or both, where the written frames were due
    std::vector<std::size_t> gapsAt; // the written frame each gap came before
    std::vector<std::size_t> gapLengths; // the silent frames of each gap
    std::size_t silentFrames = 0;
    std::size_t lostFrames = 0;
    std::size_t repeatedFrames = 0;
    std::size_t differing = 0; // frames that are neither silence nor shifted
    bool lostTrack = false;    // too many differ: the recording is not of these frames
    std::vector<std::string> notes; // the first departures, in words

    bool clean() const
    {
        return aligned && gaps == 0 && lostFrames == 0 && repeatedFrames == 0 && differing == 0 && !lostTrack;
    }
};

// Whether the recording departs from the written frames only where a
// graph played whole cycles of `cycleFrames` silent frames (a PipeWire graph
// dropout, which every client gets alike), and lost at most as much and one
// more cycle per dropout as the graph caught up. Any other difference, shift
// or repeat is not one.
bool onlyGraphDropouts(const FrameCheck& c, std::size_t cycleFrames);

// The smallest cycle of PipeWire's graph that plays silence in a dropout.
inline constexpr std::size_t GRAPH_CYCLE_FRAMES = 512;

// Why the recording is not the written frames exactly, in words; empty when
// it is. A graph that may drop out (PipeWire's plays whole cycles of silence
// for every client alike on a loaded machine) is allowed its dropouts as
// long as the stream itself never ran out of data (`underruns`).
std::string whyNotHeardExactly(const FrameCheck& c, std::uint32_t underruns, bool graphMayDropOut);

// The first frame of sound in each is taken as the same frame; a recording
// whose sound starts before the written sound does is not of these frames
// and stays unaligned. From there
// the recording must follow the written frames up to its last frame of sound.
FrameCheck checkFrames(const std::vector<synth::Frame>& recorded, const std::vector<synth::Frame>& written);

// The recorded frame that holds written frame `writtenFrame`, found by
// looking for the written frames from there on within `reach` frames either
// side of `hint`; nothing if they are silent there or not found. Lines a
// change up even where the recording lost or gained frames earlier.
std::optional<std::size_t> locateFrame(const std::vector<synth::Frame>& recorded, const std::vector<synth::Frame>& written,
                                       std::size_t writtenFrame, std::size_t hint, std::size_t reach);

} // namespace sonivex::audio::testing
