// The words around a check: a prediction is called wrong only where the
// measurement contradicts it, and a check that could not run says why,
// naming what it tried to record.
#include "pathcheck/run_words.h"
#include "pathcheck/words.h"

#include <gtest/gtest.h>

#include <limits>

#include <optional>
#include <string>

namespace sonivex::pathcheck::test {
namespace {

// A prediction of nullopt means the report predicted nothing; words of nullopt mean that no
// sentence is to be given.
struct PredictionCase {
    std::optional<bool> predictedUnchanged;
    Verdict measured;
    std::optional<std::string> words;
};

// Compared as a whole string, so a change of wording in the program has to be made here too.
const std::string SAID_UNCHANGED = "The output-path report predicted that the samples reach the device unchanged; this "
                                   "measurement shows that they do not, and it is what holds.";
const std::string SAID_CHANGED = "The output-path report predicted that the samples do not reach the device unchanged; "
                                 "this measurement found them unchanged, and it is what holds.";

TEST(PredictionText, CallsThePredictionWrongOnlyWhereTheMeasurementContradictsIt)
{
    // Exact and UnchangedApartFromStreamVolume count as unchanged, while Scaled, Resampled and
    // Mixed count as changed. A sentence is due only where that grouping and the prediction
    // disagree.
    const PredictionCase cases[] = {
        {true, Verdict::Exact, std::nullopt},
        {true, Verdict::UnchangedApartFromStreamVolume, std::nullopt},
        {false, Verdict::Scaled, std::nullopt},
        {false, Verdict::Resampled, std::nullopt},
        {std::nullopt, Verdict::Mixed, std::nullopt},
        // Nothing heard measures nothing about the samples.
        {true, Verdict::NotHeard, std::nullopt},
        {false, Verdict::NotHeard, std::nullopt},
        {true, Verdict::Mixed, SAID_UNCHANGED},
        {true, Verdict::Resampled, SAID_UNCHANGED},
        {true, Verdict::Scaled, SAID_UNCHANGED},
        {false, Verdict::Exact, SAID_CHANGED},
        {false, Verdict::UnchangedApartFromStreamVolume, SAID_CHANGED},
    };
    for (const PredictionCase& c : cases) {
        // The outer condition asks whether there is a prediction at all, the inner one what it
        // says, so the optional is read only when it holds a value.
        SCOPED_TRACE(std::string(verdictName(c.measured)) +
                     (c.predictedUnchanged ? (*c.predictedUnchanged ? ", predicted unchanged" : ", predicted changed")
                                           : ", nothing predicted"));
        EXPECT_EQ(predictionText(c.predictedUnchanged, c.measured), c.words);
    }
}

TEST(NotRunText, SaysWhyAndNamesTheSource)
{
    EXPECT_EQ(notRunText(audio::RecordingFailure::Refused, "Monitor of Null Output"),
              "The check could not run: the server refused to record from \u201cMonitor of Null Output\u201d.");
    // The same failure has two wordings: an empty name gives the general sentence, a given name
    // the one about a source that is gone.
    EXPECT_EQ(notRunText(audio::RecordingFailure::NoSource, ""), "The check could not run: the server offers nothing to record from.");
    EXPECT_EQ(notRunText(audio::RecordingFailure::NoSource, "Line In"),
              "The check could not run: the server has no \u201cLine In\u201d to record from any more.");
    // The source is passed here as well, but the expected sentence leaves it out, since the remedy
    // has nothing to do with it.
    EXPECT_EQ(notRunText(audio::RecordingFailure::NotPlaying, "Line In"),
              "The check could not run: the signal is not playing. Press Test, then check again.");
}

TEST(RecordingText, SaysWhatIsRecordedForHowLongAndThatNothingIsKept)
{
    EXPECT_EQ(recordingText("Monitor of Null Output", 3.5),
              "Recording 3.5 s from \u201cMonitor of Null Output\u201d. The recording stays in memory and is gone "
              "when the check is done.");
}

TEST(LoopLevelText, GivesBothLevelsAndTheirDifferenceEitherWay)
{
    // The written level is the first argument, though the sentence names the heard one first. The
    // difference comes from the unrounded levels: 12.31 - 3.26 = 9.05 is given as 9.1, where the
    // rounded 12.3 and 3.3 would give 9.0.
    EXPECT_EQ(loopLevelText(-3.26, -12.31),
              "Through the loop the signal was heard at \u221212.3 dBFS RMS, written at \u22123.3 dBFS RMS at the "
              "bar's level: 9.1 dB lower.");
    EXPECT_EQ(loopLevelText(-20.0, -17.5),
              "Through the loop the signal was heard at \u221217.5 dBFS RMS, written at \u221220.0 dBFS RMS at the "
              "bar's level: 2.5 dB higher.");
    // The levels differ by 0.04 dB, which rounds to zero, so the sentence must not call either one
    // higher or lower.
    EXPECT_EQ(loopLevelText(-8.02, -7.98),
              "Through the loop the signal was heard at \u22128.0 dBFS RMS, written at \u22128.0 dBFS RMS at the "
              "bar's level: the same to a tenth of a dB.");
    // Minus infinity is the level of a recording of zeros; no level or difference is worded from
    // it.
    EXPECT_EQ(loopLevelText(-8.02, -std::numeric_limits<double>::infinity()),
              "Through the loop nothing was heard: the recording holds only digital silence.");
}

} // namespace
} // namespace sonivex::pathcheck::test
