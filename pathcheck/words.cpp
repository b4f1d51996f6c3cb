/*
 * Turns a finished PathCheck into the sentences the user reads. describe() chooses by `aligned`:
 * an unaligned check gets the reason no offset fitted and how alike the spectra are, while an
 * aligned one gets its verdict's sentence followed by notes on dropouts, jumps, frames left out
 * and silence at the ends. A note with nothing to say comes back empty and one with words starts
 * with its own space, so callers join them without adding separators. Nothing is stored between
 * calls.
 */
#include "pathcheck/words.h"

#include "units/decibels.h"
#include "units/figures.h"

#include "synth/synth.h"

#include <cmath>
#include <string_view>

namespace sonivex::pathcheck {

using namespace units;

namespace {

constexpr int GAIN_DECIMALS = 2;
constexpr int LEVEL_DECIMALS = 1;
constexpr int SHARE_DECIMALS = 1;

std::string gainDb(double linear)
{
    // Zero has no finite decibel value, so it is named instead. The sign is dropped before the
    // logarithm: -0.5 and 0.5 read alike.
    if (linear == 0.0)
        return "silence";
    return dbText(amplitudeDb(std::abs(linear)), GAIN_DECIMALS);
}

// A change of level, signed either way.
std::string changeDb(double linear)
{
    if (linear == 0.0)
        return "silence";
    return dbChangeText(amplitudeDb(std::abs(linear)), GAIN_DECIMALS);
}

// A gain as PulseAudio's and PipeWire's volume controls show it: percent
// on their cube-root scale.
std::string volumePercent(double linear)
{
    // A linear gain of 0.125 has the cube root 0.5 and reads as 50 percent.
    return percentText(std::cbrt(linear), 0);
}

std::string percentOf(double share)
{
    return percentText(share, SHARE_DECIMALS);
}

// "-40.0 dB" for both channels alike, else each named.
template <typename Format>
std::string perChannel(const ChannelGains& g, Format format)
{
    // The finished texts are compared, not the numbers, so channels that differ by less than the
    // shown decimals read as one figure.
    if (format(g.left) == format(g.right))
        return format(g.left);
    return format(g.left) + " on the left and " + format(g.right) + " on the right";
}

std::string streamVolumeText(const ChannelGains& g)
{
    return "the stream volume (" + perChannel(g, gainDb) + ")";
}

std::string factorText(const ChannelGains& f)
{
    // A factor of -0.5 keeps its level and gains the polarity note. Zero fails the test v < 0.0,
    // so silence gets none. With only one channel inverted the two texts differ, and perChannel
    // names both sides.
    const auto one = [](double v) { return changeDb(v) + (v < 0.0 ? " with the polarity inverted" : ""); };
    return perChannel(f, one);
}

std::string deviceVolumeText(const ChannelGains& d)
{
    return perChannel(d, [](double v) { return volumePercent(v) + ", " + gainDb(v); });
}

bool atUnity(const ChannelGains& g)
{
    // The default member values of ChannelGains define unity here; changing them changes which
    // volumes the sentences mention.
    return g == ChannelGains{};
}

std::string precisionText(const PathCheck& c)
{
    return "the precision of " + precisionWords(c.sinkPrecision) + " samples";
}

std::string heardFrames(const PathCheck& c)
{
    const std::string all = c.framesCompared == 1 ? "The one frame heard" : "All " + framesText(c.framesCompared) + " heard";
    return c.dropouts.empty() ? all : all + " outside the dropouts";
}

// For samples that carry no more than the bar: a device volume the server
// says is set was not applied to them.
std::string deviceVolumeNotInSamples(const PathCheck& c)
{
    if (!c.deviceVolume || atUnity(*c.deviceVolume))
        return {};
    return " The device's own volume (" + deviceVolumeText(*c.deviceVolume) + ") is not in the samples.";
}

// What a recorded sample was compared with.
std::string expectedText(const PathCheck& c)
{
    std::string s = "the sample written";
    if (!atUnity(c.streamVolume))
        s += " times " + streamVolumeText(c.streamVolume);
    if (c.factorShows)
        s += " times the measured factor (" + factorText(c.measuredFactor) + ")";
    return s;
}

std::string beyondText(const PathCheck& c)
{
    // The verb follows the count of differing samples, not the total: 1 of 900 samples differs, 2
    // of 900 samples differ.
    return withThousands(c.samplesBeyondPrecision) + " of " + withThousands(c.samplesCompared) +
           (c.samplesBeyondPrecision == 1 ? " samples differs" : " samples differ") + " from " + expectedText(c) +
           " by more than " + precisionText(c) + "; the largest difference is " +
           dbfsText(c.largestDifferenceDbfs, LEVEL_DECIMALS) + ".";
}

std::string verdictSentences(const PathCheck& c, const std::string& where)
{
    switch (c.verdict) {
    case Verdict::Exact: {
        std::string s = heardFrames(c) + " reached " + where + " unchanged: every recorded sample is the sample written.";
        if (!atUnity(c.streamVolume))
            s += " The samples are not lowered by " + streamVolumeText(c.streamVolume) + ".";
        return s + deviceVolumeNotInSamples(c);
    }
    case Verdict::UnchangedApartFromStreamVolume: {
        return heardFrames(c) +
               " reached " + where + " unchanged apart from the bar's level: every recorded sample is the sample "
               "written times " + streamVolumeText(c.streamVolume) + ", to " + precisionText(c) + "." +
               deviceVolumeNotInSamples(c);
    }
    case Verdict::Scaled: {
        std::string s = "The samples reached " + where + " scaled beyond the bar's level: every recorded sample is " +
                        expectedText(c) + ", to " + precisionText(c) + ".";
        // A missing device volume is reported as unknown only while deviceVolumeAfterRecording is
        // false; when it is true the text ends at the factor without naming a cause.
        if (!c.deviceVolume) {
            if (!c.deviceVolumeAfterRecording)
                s += " The device's own volume is not known, so whether it accounts for the factor is not known.";
        } else if (c.deviceVolumeExplains.value_or(false))
            s += " The device's own volume (" + deviceVolumeText(*c.deviceVolume) + ") accounts for it.";
        else
            s += " The device's own volume (" + deviceVolumeText(*c.deviceVolume) + ") does not account for it.";
        return s;
    }
    case Verdict::Mixed:
        return "The samples reached " + where + " mixed with other sound: " + beyondText(c) +
               " What was added beyond that precision is " + rmsDbfsText(c.residualLevelDbfs, LEVEL_DECIMALS) +
               ", and it does not follow the written signal (only " + percentOf(c.residualFollowingShare) +
               " of its power does).";
    case Verdict::Processed: {
        std::string s = "The samples were changed on the way: " + beyondText(c) +
                        " The difference beyond that precision is " + rmsDbfsText(c.residualLevelDbfs, LEVEL_DECIMALS) + "; ";
        // The threshold splits the wording: a residual that follows the signal at or above it is
        // described as filtering or distortion, while one below it needs the reason the verdict is
        // not Mixed, namely that too few samples carry it.
        if (c.residualFollowingShare >= MIXED_MAX_FOLLOWING_SHARE)
            return s + percentOf(c.residualFollowingShare) +
                   " of its power follows the written signal, as filtering or distortion leaves it.";
        return s + "only " + percentOf(c.residualFollowingShare) +
               " of its power follows the written signal, and too few samples carry it for a sound mixed in.";
    }
    // unalignedSentences words these two. They are listed rather than caught by a default, so a
    // compiler that checks enum switches can point out a new verdict left without a sentence.
    case Verdict::Resampled:
    case Verdict::NotHeard:
        break;
    }
    return {};
}

std::string unalignedSentences(const PathCheck& c)
{
    const std::string similarity = "(similarity " + figure(c.spectrumSimilarity, 2) + ")";
    if (c.verdict == Verdict::NotHeard && c.leadingSilentFrames == c.recordedFrames)
        return "The recording holds only digital silence: nothing reached the device's monitor.";
    std::string why;
    // The rate is checked before the fits: when it differs, equal frame counts span different
    // times, so it is the reason whatever the fits say. The half-frame wording needs that fit to
    // be no worse than the whole-frame one and to reach ALIGNED_MIN_FIT; a weaker one falls
    // through to the last wording.
    if (c.recordingRateHz != synth::SAMPLE_RATE_HZ)
        why = "The recording runs at " + hertzText(c.recordingRateHz) + ", not at the " +
              hertzText(synth::SAMPLE_RATE_HZ) + " written";
    else if (c.halfFrameFit >= c.wholeFrameFit && c.halfFrameFit >= ALIGNED_MIN_FIT)
        why = "No whole-frame offset lines the recorded samples up with the written ones: they fit best between two "
              "written frames (" + percentOf(c.halfFrameFit) + " of the power explained, against " +
              percentOf(c.wholeFrameFit) + " at a whole frame), as a rate conversion or a delay by part of a frame "
              "leaves them";
    else
        why = "No offset lines the recorded samples up with the written ones: at the best, the written frames explain " +
              percentOf(c.wholeFrameFit) + " of the recording's power";
    if (c.verdict == Verdict::Resampled)
        return why + ", so no recorded sample can be set beside a written one. The recording's spectrum resembles "
                     "the written signal's " + similarity + ".";
    return why + ", and the recording (" + rmsDbfsText(c.recordedLevelDbfs, LEVEL_DECIMALS) +
           ") has a spectrum unlike the written signal's " + similarity + ": it does not hold the written signal.";
}

std::string channelNote(Channels ch)
{
    switch (ch) {
    case Channels::Both:
        break;
    case Channels::Left:
        return ", left channel only";
    case Channels::Right:
        return ", right channel only";
    }
    return {};
}

// "512 frames (11.6 ms)", "512 frames (11.6 ms, left channel only)".
std::string lengthText(std::size_t frames, Channels ch)
{
    return framesText(frames) + " (" + millisecondsText(static_cast<double>(frames) / synth::SAMPLE_RATE_HZ, 1) +
           channelNote(ch) + ")";
}

std::string atText(std::size_t frame, const PathCheck& c)
{
    // The position is divided by the recording's own rate, which must not be zero. The cast keeps
    // the fraction of a second: frame 66,150 at 44,100 Hz reads as 1.50 s.
    return " at " + secondsText(static_cast<double>(frame) / c.recordingRateHz, 2);
}

std::string timesText(std::size_t n)
{
    return n == 1 ? std::string("once") : withThousands(n) + " times";
}

// Events listed one by one up to EVENTS_LISTED, the rest counted.
template <typename Event, typename Say>
std::string listed(const std::vector<Event>& events, Say say)
{
    std::string s;
    const std::size_t n = events.size();
    for (std::size_t i = 0; i < n && i < EVENTS_LISTED; ++i) {
        // The word "and" joins the last event only when the list is complete. Three events read
        // "a, b and c"; with seven, i stops at 4 and i + 1 never equals 7, so commas part the five
        // shown and ", and 2 more" follows.
        if (i > 0)
            s += i + 1 == n ? " and " : ", ";
        s += say(events[i]);
    }
    if (n > EVENTS_LISTED)
        s += ", and " + withThousands(n - EVENTS_LISTED) + " more";
    return s;
}

std::string dropoutSentence(const PathCheck& c)
{
    const std::size_t n = c.dropouts.size();
    if (n == 0)
        return {};
    std::string s = " The device played digital silence, in one channel or both, instead of the signal " + timesText(n) +
                    ": " + listed(c.dropouts, [&](const Dropout& d) {
                        return lengthText(d.frames, d.channels) + atText(d.atFrame, c);
                    }) +
                    " into the recording";
    // Sums all dropouts, also those that listed() only counted, so the total can exceed the
    // lengths shown.
    std::size_t total = 0;
    for (const Dropout& d : c.dropouts)
        total += d.frames;
    if (n > 1)
        s += ", " + framesText(total) + " in all";
    return s + ".";
}

std::string skipSentence(const PathCheck& c, const std::string& where)
{
    const std::size_t n = c.skips.size();
    if (n == 0)
        return {};
    std::string s = " The recording jumps in the written signal without silence " + timesText(n) + ": " +
                    listed(c.skips, [&](const Skip& k) {
                        // A negative count means the recording went back. -512 is negated before
                        // the cast, as converting a negative number to std::size_t would wrap to a
                        // huge value, and reads as 512 frames heard again.
                        const auto frames = static_cast<std::size_t>(k.frames < 0 ? -k.frames : k.frames);
                        return lengthText(frames, k.channels) + (k.frames < 0 ? " heard again" : " skipped") +
                               atText(k.atFrame, c);
                    }) +
                    " into the recording. Frames skipped never reached " + where + "; frames heard again reached it twice.";
    // A period makes jumps ambiguous: with one of 100 frames, a jump ahead by 170 leaves the same
    // samples as one back by 30 and shows as that, and a jump by 200 leaves no trace.
    if (c.periodFrames != 0)
        s += " The written signal repeats every " + framesText(c.periodFrames) +
             ", so a jump shows only as the nearest one that leaves the same samples, and a jump by whole periods, "
             "which leaves them, is neither heard nor shown here; each jump shown breaks the waveform and is heard "
             "as a click.";
    return s;
}

std::string alignedNotes(const PathCheck& c, const std::string& where)
{
    // Dropouts and skips come first because later notes lean on them: one speaks of sound outside
    // the dropouts, another leaves out the period when the skips have named it.
    std::string s = dropoutSentence(c) + skipSentence(c, where);
    if (c.framesNotLocated != 0)
        s += " The " + framesText(c.framesNotLocated) + " of sound outside the dropouts " +
             (c.verdict == Verdict::Mixed || c.verdict == Verdict::Processed
                  ? "are not compared: a recording that does not carry the written samples is lined up on its "
                    "longest stretch of sound alone."
                  : "could not be placed among the written frames and are not compared.");
    // The skips' words name the period already.
    if (c.periodFrames != 0 && c.equallyFittingOffsets > 1)
        s += (c.skips.empty() ? " The written signal repeats every " + framesText(c.periodFrames) + ": the recording"
                              : std::string(" The recording")) +
             " fits " +
             withThousands(c.equallyFittingOffsets) +
             " places in the written frames as well as the one taken, so where in the stream it was recorded is "
             "not known.";
    // One silent end is enough to print both counts, so the other may read as zero.
    if (c.leadingSilentFrames != 0 || c.trailingSilentFrames != 0)
        s += " The " + framesText(c.leadingSilentFrames) + " of silence before the first sound and the " +
             framesText(c.trailingSilentFrames) + " after the last are not compared.";
    return s;
}

} // namespace

std::string_view verdictName(Verdict v)
{
    // String literals back the returned view, so it stays valid after the call. A value outside
    // the enum gives an empty view.
    switch (v) {
    case Verdict::Exact:
        return "exact";
    case Verdict::UnchangedApartFromStreamVolume:
        return "unchanged apart from the bar's level";
    case Verdict::Scaled:
        return "scaled by something other than the bar";
    case Verdict::Mixed:
        return "mixed with other sound";
    case Verdict::Processed:
        return "processed";
    case Verdict::Resampled:
        return "resampled";
    case Verdict::NotHeard:
        return "not heard";
    }
    return {};
}

std::string describe(const PathCheck& c, const std::string& where)
{
    // The verdict sentences and notes rest on recorded frames set beside written ones, which needs
    // an alignment, so an unaligned check returns here; `where` is then unused.
    if (!c.aligned)
        return unalignedSentences(c);
    return verdictSentences(c, where) + alignedNotes(c, where);
}

} // namespace sonivex::pathcheck
