// The path check's measurement: a recording of what reached the device (the
// monitor of the sink that Sonivex's stream plays to, or an input looped
// from the device's output), set beside the frames the program wrote, tells
// whether every sample reached the device unchanged, and if not, what became
// of it, in figures.
//
// Every written sample is known, so the recording is first followed frame
// by frame, each channel on its own (follower.h): dropouts, skips and
// samples beyond precision show where they happen. Where the signal
// repeats, a skip is known only modulo the period, and one by whole periods
// does not show at all.
//
// A recording the follower cannot walk does not carry the written samples
// at the stream volume. Its longest stretch of sound between dropouts is
// lined up by cross-correlation and must fit a whole-frame offset better
// than any half-frame position (else the samples lie between the written
// ones: resampled, judged by the spectra). A least-squares factor per
// channel beyond the stream volume's rounding is a further gain on the way,
// and the recording is followed again at it (scaled); what neither explains
// is measured, on that stretch, as added sound (mixed) or a change that
// follows the signal (processed).
//
// Pure computation; any thread, several at once.
#pragma once

#include "pathcheck/precision.h"
#include "synth/stereo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonivex::pathcheck {

using synth::ChannelGains;
using synth::Frame;

// A written sample as the sink's float format holds it: s / 32768, exact.
inline constexpr float INT16_FULL_SCALE = 32768.0f;

struct PathCheckInput {
    // A stretch of the frames written that covers the recording, with
    // room to spare for where it may lie: checkPath throws
    // std::invalid_argument if the recording's sound, from its first
    // frame to its last, is not shorter than it.
    std::span<const Frame> written{};
    // Interleaved stereo float32 from the sink's monitor, left first; a
    // written sample s is heard unchanged as s / 32768.0f.
    std::span<const float> recording{};
    std::uint32_t recordingRateHz = 0;
    // The stream volume the program asked for (the bar's level).
    ChannelGains streamVolume{};
    // The format the server scales and mixes in: PipeWire's graph is
    // float32 whatever the device's format; PulseAudio's is the sink's.
    SinkPrecision sinkPrecision = SinkPrecision::float32();
    // The sink's own volume, when the server tells it.
    std::optional<ChannelGains> deviceVolume{};
    // A monitor on PipeWire, which takes the samples before the sink's own
    // volume unless it carries it (monitor.channel-volumes, as a null sink
    // sets): the tap's words say which, with the route's steps before and
    // after the monitor, so the measurement's words need not call that
    // volume unknown.
    bool deviceVolumeAfterRecording = false;
};

enum class Verdict {
    Exact,                 // every frame heard is the frame written
    UnchangedApartFromStreamVolume, // every sample is the written one times the stream volume, to the sink's precision
    Scaled,                // ... times a further factor per channel, to the sink's precision
    Mixed,                 // sound that does not follow the written signal was added
    Processed,             // any other change: filtered, distorted, samples altered
    Resampled,             // no whole-frame offset lines the samples up, but the spectrum resembles the written one
    NotHeard,              // the recording is silent or does not hold the written signal
};

// Which channels an event of the recording happened in.
enum class Channels { Both, Left, Right };

// Digital silence, in one channel or both, inside the recording where the
// signal was due.
struct Dropout {
    std::size_t atFrame = 0; // recorded frame where it starts
    std::size_t frames = 0;
    Channels channels = Channels::Both;

    bool operator==(const Dropout&) const = default;
};

// Where the recording jumps in the written frames without silence: ahead
// (frames > 0, that many written frames never heard) or back (frames < 0,
// heard again). Where the written signal repeats, only the jump's size
// modulo its period shows: the nearest jump that fits is given.
struct Skip {
    std::size_t atFrame = 0; // recorded frame that holds the first frame after the jump
    std::ptrdiff_t frames = 0;
    Channels channels = Channels::Both;

    bool operator==(const Skip&) const = default;
};

struct PathCheck {
    Verdict verdict = Verdict::NotHeard;

    // What was asked, kept for the words.
    ChannelGains streamVolume;
    std::optional<ChannelGains> deviceVolume;
    bool deviceVolumeAfterRecording = false;
    SinkPrecision sinkPrecision;

    std::uint32_t recordingRateHz = 0;
    std::size_t recordedFrames = 0;
    // RMS of every recorded sample, in dB of full scale (1.0): a full-scale
    // square reads 0 dBFS, a full-scale sine -3.01 dBFS.
    double recordedLevelDbfs = 0.0;
    // Silence before the first and after the last sound, not compared.
    std::size_t leadingSilentFrames = 0;
    std::size_t trailingSilentFrames = 0;

    // Lined up by correlation only: the share of the recording's power (of
    // its longest stretch of sound) that the written frames explain with a
    // free gain per channel, at the best whole-frame offset and at the best
    // half-frame one.
    double wholeFrameFit = 0.0;
    double halfFrameFit = 0.0;
    bool aligned = false;
    // The written frame heard at the first frame of sound.
    std::size_t firstHeardWrittenFrame = 0;
    // Places in the written frames given that hold the same frames as
    // those heard: more than 1 where the signal repeats (every
    // periodFrames), and then which one was heard is not known (the figures
    // are those at the place taken).
    std::size_t equallyFittingOffsets = 0;
    // Resampled and NotHeard only: cosine similarity of the written and
    // recorded power spectra (1 for the same shape).
    double spectrumSimilarity = 0.0;

    // Aligned only. Frames heard and compared in both channels: all
    // between the first and last sound but those of the dropouts.
    std::size_t framesCompared = 0;
    std::size_t framesExact = 0;
    std::vector<Dropout> dropouts;
    std::vector<Skip> skips;
    // The written frames repeat every this many frames (a tone); 0 where
    // they do not (noise). A jump by whole periods leaves the same samples.
    std::size_t periodFrames = 0;
    // Frames of sound, outside the dropouts, not placed in the written
    // frames given (before the follower locked on, past the end of the
    // written frames, or, lined up by correlation, outside the longest
    // stretch); not compared.
    std::size_t framesNotLocated = 0;
    std::size_t samplesCompared = 0;
    // Samples farther than the sink's precision from the written sample
    // times the stream volume (and the measured factor where it shows):
    // Mixed and Processed only.
    std::size_t samplesBeyondPrecision = 0;

    // The least-squares factor from the written samples times the stream
    // volume to the recorded ones, per channel; negative where the polarity
    // was inverted.
    ChannelGains measuredFactor;
    // Whether that factor lies further from 1 than the stream volume's own
    // rounding can move it, for a recording that does not carry the written
    // samples at the stream volume. The samples beyond precision are
    // counted against it then, else against the stream volume alone.
    bool factorShows = false;
    // Scaled only, with the device's volume known: whether that volume is
    // the measured factor, within the sink's precision and PulseAudio's
    // volume steps.
    std::optional<bool> deviceVolumeExplains;
    // Mixed and Processed only. What the recording holds beyond the written
    // samples times the stream volume (and the factor where it shows), each
    // sample's difference less what the sink's rounding allows it: its RMS
    // over the samples compared in dBFS, and the share of its power that
    // follows the written signal (a least-squares fit of it by the written
    // samples around each sample and by their powers). And the largest
    // difference of one sample, in dBFS.
    double residualLevelDbfs = 0.0;
    double residualFollowingShare = 0.0;
    double largestDifferenceDbfs = 0.0;
};

PathCheck checkPath(const PathCheckInput& input);

// Tuning, named for the words and the tests.
// A silent run this long or longer is a dropout: PipeWire's smallest graph
// cycle (clock.min-quantum); a shorter one is left to the comparison.
inline constexpr std::size_t MIN_DROPOUT_FRAMES = 32;
// Frames that must match together to lock on or to resync after a
// departure: no other place in a few seconds of any of the signals holds
// the same run.
inline constexpr std::size_t RUN_FRAMES = 64;
// A graph that dropped a cycle may skip up to this many frames to catch
// up; a skip or repeat is looked for this far either way.
inline constexpr std::size_t CATCH_UP_FRAMES = 4 * 1024;
// Frames in a row that match nothing before the follower gives up and the
// recording is taken as not carrying the written samples: more than a
// default PipeWire graph cycle.
inline constexpr std::size_t GIVE_UP_FRAMES = 1024;
// The written frames must explain more of the recording's power than they
// leave for it to count as holding them.
inline constexpr double ALIGNED_MIN_FIT = 0.5;
// Mixed: the residual mostly does not follow the written signal, and most
// samples carry it, as a sound playing alongside does.
inline constexpr double MIXED_MAX_FOLLOWING_SHARE = 0.5;
inline constexpr double MIXED_MIN_SAMPLE_SHARE = 0.5;
// Power spectra more alike than not: the recording resembles the written
// signal.
inline constexpr double SPECTRUM_MIN_SIMILARITY = 0.5;

} // namespace sonivex::pathcheck
