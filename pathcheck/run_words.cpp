/*
 * Builds the sentences shown around a measurement from plain values: a failure reason, a source
 * name, a verdict, levels and durations. The functions keep no state and need no order of calls;
 * they share the quoting of source names and leave the formatting of numbers to the units helpers.
 */
#include "pathcheck/run_words.h"

#include "units/figures.h"

#include <cmath>

namespace sonivex::pathcheck {

using namespace units;

namespace {

constexpr int LEVEL_DECIMALS = 1;

std::string quoted(const std::string& source)
{
    return "\u201c" + source + "\u201d";
}

// Only these two verdicts count as unchanged; NotHeard gives false like the rest, so a caller must
// deal with it first.
bool unchanged(Verdict v)
{
    return v == Verdict::Exact || v == Verdict::UnchangedApartFromStreamVolume;
}

} // namespace

std::string notRunText(audio::RecordingFailure why, const std::string& source)
{
    const std::string prefix = "The check could not run: ";
    switch (why) {
    case audio::RecordingFailure::NotPlaying:
        return prefix + "the signal is not playing. Press Test, then check again.";
    case audio::RecordingFailure::NoServer:
        return prefix + "there is no sound server to record from.";
    case audio::RecordingFailure::NoSource:
        return prefix + (source.empty() ? std::string("the server offers nothing to record from.")
                                        : "the server has no " + quoted(source) + " to record from any more.");
    case audio::RecordingFailure::Refused:
        return prefix + "the server refused to record from " + quoted(source) + ".";
    case audio::RecordingFailure::DataLost:
        return prefix + "the recording from " + quoted(source) +
               " lost data on its way to this program, so it cannot be compared sample for sample. Check again.";
    case audio::RecordingFailure::StoppedPlaying:
        return prefix + "the signal stopped while it was being recorded.";
    case audio::RecordingFailure::TooLittle:
        return prefix + quoted(source) + " delivered less sound than asked for in the time allowed.";
    case audio::RecordingFailure::UnknownPrecision:
        return prefix + "the device's sample format is not one whose samples can be judged.";
    }
    // Reached only by a value that matches no case above; the text is then the bare prefix.
    return prefix;
}

std::string recordingText(const std::string& source, double secondsRecorded)
{
    return "Recording " + secondsText(secondsRecorded, 1) + " from " + quoted(source) +
           ". The recording stays in memory and is gone when the check is done.";
}

std::optional<std::string> predictionText(std::optional<bool> predictedUnchanged, Verdict measured)
{
    // The optional is tested before it is read. NotHeard leaves before the comparison, since
    // unchanged() would take it for a change and contradict a prediction that was never put to the
    // test.
    if (!predictedUnchanged || measured == Verdict::NotHeard || *predictedUnchanged == unchanged(measured))
        return std::nullopt;
    if (*predictedUnchanged)
        return "The output-path report predicted that the samples reach the device unchanged; this measurement "
               "shows that they do not, and it is what holds.";
    return "The output-path report predicted that the samples do not reach the device unchanged; this measurement "
           "found them unchanged, and it is what holds.";
}

std::string loopLevelText(double writtenDbfs, double heardDbfs)
{
    // Digital silence has a level of minus infinity, which would make the difference below
    // infinite too.
    if (std::isinf(heardDbfs))
        return "Through the loop nothing was heard: the recording holds only digital silence.";
    const double difference = heardDbfs - writtenDbfs;
    const std::string db = figure(std::abs(difference), LEVEL_DECIMALS);
    const std::string said = "Through the loop the signal was heard at " + rmsDbfsText(heardDbfs, LEVEL_DECIMALS) + ", written at " +
                             rmsDbfsText(writtenDbfs, LEVEL_DECIMALS) + " at the bar's level: ";
    // Compares the rounded texts, not the numbers, so the sentence never says "0.0 dB higher": a
    // difference of 0.04 dB counts as the same, while -6.3 dB reads "6.3 dB lower".
    if (db == figure(0.0, LEVEL_DECIMALS))
        return said + "the same to a tenth of a dB.";
    return said + db + (difference < 0.0 ? " dB lower." : " dB higher.");
}

std::string timingText(double recordSeconds, double compareSeconds)
{
    // The total is rounded from the sum, not from the rounded parts: 3.5 s and 0.04 s give a total
    // shown to one decimal, so the figures need not add up exactly.
    return "The check took " + secondsText(recordSeconds + compareSeconds, 1) + ": " + secondsText(recordSeconds, 1) +
           " to record, " + secondsText(compareSeconds, 2) + " to compare.";
}

} // namespace sonivex::pathcheck
