/*
 * Puts a finished analysis into sentences. textReport joins the recording's facts, the place
 * found, the verdict with the path check's words, and the figures; notFoundText words the case
 * where the noise was not found. The judgements are made before these functions run: here values
 * are only chosen between, converted and formatted.
 */
#include "analyse/text_report.h"

#include "measure/measurement_words.h"
#include "pathcheck/precision.h"
#include "pathcheck/words.h"
#include "render/signal_names.h"
#include "units/figures.h"

namespace sonivex::analyse {

namespace {

constexpr int SECONDS_DECIMALS = 2;
constexpr int SHARE_DECIMALS = 1;

std::string seconds(std::size_t frames, std::uint32_t rateHz)
{
    // The cast comes before the division to keep the fraction: 66,150 frames at 44,100 Hz are 1.5
    // s, not 1. The rate must not be 0, which parseFmt refuses.
    return units::secondsText(static_cast<double>(frames) / rateHz, SECONDS_DECIMALS);
}

std::string placeSentence(synth::Signal signal, const Analysis& a)
{
    const std::string name(render::nameOf(signal));
    const bool noise = synth::infoOf(signal).rule == synth::Rule::Noise;
    // With no place found, a recording silent from end to end gets no sentence, as it has no first
    // sound to speak of.
    if (!a.foundAt)
        return a.check.leadingSilentFrames == a.check.recordedFrames
                   ? std::string()
                   : "Its first sound fits no phase of " + name +
                         ", so it is set beside the tone's first seconds.\n";
    // The frame is counted in the signal played, not in the file, so its time is taken at the
    // synth's rate and not at the recording's.
    std::string s = "Its first sound is frame " + units::withThousands(*a.foundAt) + " (" +
                    seconds(*a.foundAt, synth::SAMPLE_RATE_HZ) + ") of " + name + " from a fresh start";
    // A tone repeats, so its phase cannot tell one period from the next.
    if (!noise)
        s += ", or any whole number of the tone's periods later";
    return s + ".\n";
}

} // namespace

std::string textReport(synth::Signal signal, const WavRecording& recording, const Analysis& analysis)
{
    const pathcheck::PathCheck& c = analysis.check;
    const bool mono = recording.channels == 1;
    // The place and the mono note may be empty. Each brings its own line break, so leaving one out
    // leaves no blank line.
    return "Recording: " + std::string(mono ? "mono" : "stereo") + ", " + units::hertzText(recording.rateHz) +
           ", " + pathcheck::precisionWords(precisionOf(recording.format)) + ", " +
           units::framesText(recording.frames()) + " (" + seconds(recording.frames(), recording.rateHz) + ").\n" +
           placeSentence(signal, analysis) +
           (mono ? "Mono: its one channel is compared with the written left channel, and the check's words speak of it "
                   "as of both channels.\n"
                 : "") +
           "Verdict: " + std::string(pathcheck::verdictName(c.verdict)) + ".\n" + pathcheck::describe(c) + "\n" +
           "Figures: " + measure::measurementWords(analysis.measurement) + "\n";
}

std::string notFoundText(const NotFound& notFound)
{
    // One line without a line break at its end, unlike textReport's lines.
    return "the recording's first sound is not in the first " +
           std::to_string(NOISE_SEARCH_SECONDS / SECONDS_PER_MINUTE) +
           " minutes of the noise (at best the written frames explain " +
           units::percentText(notFound.bestShare, SHARE_DECIMALS) +
           " of its power): it was recorded later than that, or it does not hold the noise";
}

} // namespace sonivex::analyse
