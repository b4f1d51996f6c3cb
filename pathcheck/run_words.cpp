/*
 * Turns the results and failures of a path check into sentences for the user. The functions share
 * no state and read nothing but their arguments, so they can be called in any order. Small helpers
 * format seconds, levels and quoted source names, so the same kind of figure reads alike in every
 * sentence.
 */
#include "pathcheck/run_words.h"

#include "pathcheck/figures.h"

#include <cmath>
#include <cstdio>

namespace sonivex::pathcheck {

namespace {

std::string seconds(double s, int decimals)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f s", decimals, s);
    return buffer;
}

std::string quoted(const std::string& source)
{
    return "\u201c" + source + "\u201d";
}

std::string dbfs(double level)
{
    return signedFigure(level, 1) + " dBFS RMS";
}

bool unchanged(Verdict v)
{
    // Every other verdict counts as a change, NotHeard included, so predictionText has to rule
    // that one out before it asks here.
    return v == Verdict::Exact || v == Verdict::UnchangedApartFromBar;
}

} // namespace

std::string notRunText(NotRun why, const std::string& source)
{
    const std::string prefix = "The check could not run: ";
    switch (why) {
    case NotRun::NotPlaying:
        return prefix + "the signal is not playing. Press Test, then check again.";
    case NotRun::NoRecorder:
        return prefix + "there is no sound server to record from.";
    case NotRun::NoSource:
        // An empty name means there was no source to choose, and quoting it would print a bare
        // pair of quotation marks.
        return prefix + (source.empty() ? std::string("the server offers nothing to record from.")
                                        : "the server has no " + quoted(source) + " to record from any more.");
    case NotRun::Refused:
        return prefix + "the server refused to record from " + quoted(source) + ".";
    case NotRun::DataLost:
        return prefix + "the recording from " + quoted(source) +
               " lost data on its way to this program, so it cannot be compared sample for sample. Check again.";
    case NotRun::StoppedPlaying:
        return prefix + "the signal stopped while it was being recorded.";
    case NotRun::TooLittle:
        return prefix + quoted(source) + " delivered less sound than asked for in the time allowed.";
    case NotRun::UnknownPrecision:
        return prefix + "the device's sample format is not one whose samples can be judged.";
    }
    return prefix;
}

std::string recordingText(const std::string& source, double secondsRecorded)
{
    return "Recording " + seconds(secondsRecorded, 1) + " from " + quoted(source) +
           ". The recording stays in memory and is gone when the check is done.";
}

std::optional<std::string> predictionText(std::optional<bool> predictedUnchanged, Verdict measured)
{
    // The test for a missing prediction must come first, because the last comparison dereferences
    // the optional. A prediction of true with Exact measured agrees and gives nothing; true with
    // Mixed goes on to the first sentence.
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
    const double difference = heardDbfs - writtenDbfs;
    char db[32];
    std::snprintf(db, sizeof db, "%.1f", std::abs(difference));
    const std::string said = "Through the loop the signal was heard at " + dbfs(heardDbfs) + ", written at " +
                             dbfs(writtenDbfs) + " at the bar's level: ";
    // The printed figure is compared, not the difference itself: 0.04 dB prints as "0.0" and is
    // called the same, where a test on the number would say "0.0 dB higher".
    if (std::string(db) == "0.0")
        return said + "the same to a tenth of a dB.";
    return said + db + (difference < 0.0 ? " dB lower." : " dB higher.");
}

std::string timingText(double recordSeconds, double compareSeconds)
{
    // The total is rounded on its own, so the printed parts need not add up to it: 3.04 s and 0.04
    // s read as 3.1 s, made of 3.0 s and 0.04 s.
    return "The check took " + seconds(recordSeconds + compareSeconds, 1) + ": " + seconds(recordSeconds, 1) +
           " to record, " + seconds(compareSeconds, 2) + " to compare.";
}

} // namespace sonivex::pathcheck
