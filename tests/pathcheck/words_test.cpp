// The path check's words, verdict by verdict: the figures they must give
// and the claims they must not make.
#include "pathcheck/words.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sonivex::pathcheck {
namespace {

constexpr double BAR_40_DB = 0.01;
constexpr double DEVICE_HALF = 0.125;

// An aligned check of 66,150 frames of a float32 sink, as the cases start.
PathCheck aligned(Verdict v)
{
    // The figures belong together: 66,150 frames at 44,100 Hz last 1.5 s, and two channels make
    // 132,300 samples. Whatever is not set here keeps the default of PathCheck, and cases rely on
    // that: the sentences about 32-bit float precision expect the default sink precision, and
    // those without a stream volume expect a gain of one. A case that changes framesCompared must
    // change samplesCompared itself if its words quote samples.
    PathCheck c;
    c.verdict = v;
    c.recordingRateHz = 44'100;
    c.recordedFrames = 66'150;
    c.aligned = true;
    c.wholeFrameFit = 1.0;
    c.halfFrameFit = 0.43;
    c.equallyFittingOffsets = 1;
    c.framesCompared = 66'150;
    c.samplesCompared = 132'300;
    return c;
}

PathCheck unaligned(Verdict v, std::uint32_t rateHz)
{
    // Leaves aligned and the fits at their defaults, for verdicts where no recorded sample is set
    // beside a written one. A case sets the fits or the spectrum similarity itself when its
    // sentence quotes them. The 72,000 frames last 1.5 s at 48,000 Hz.
    PathCheck c;
    c.verdict = v;
    c.recordingRateHz = rateHz;
    c.recordedFrames = 72'000;
    c.recordedLevelDbfs = -4.8;
    return c;
}

// One verdict and the text expected for it. Both lists hold substrings, matched exactly and with
// case, so a rounded figure or a changed full stop in the wording fails the case. The check is a
// function so that each case can start from a helper and change only the fields it is about.
struct WordsCase {
    std::string name;
    std::function<PathCheck()> check;
    std::vector<std::string> says;
    std::vector<std::string> neverSays;
};

const std::vector<WordsCase>& cases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<WordsCase> all{
        {"exact",
         [] {
             // The dropout case further down leaves framesExact alone and still expects "All
             // 65,638 frames", so the figure in this sentence follows framesCompared and not
             // framesExact.
             PathCheck c = aligned(Verdict::Exact);
             c.framesExact = c.framesCompared;
             return c;
         },
         {"All 66,150 frames heard reached the device unchanged", "every recorded sample is the sample written."},
         {"differ", "dropout", "silence", "repeats", "not lowered"}},
        {"exact although the bar and the device are down",
         [] {
             // The bar stands at 0.01, yet the verdict says the samples arrived at full level. The
             // words must then state that neither volume is in the samples, rather than claim that
             // the bar lowered them.
             PathCheck c = aligned(Verdict::Exact);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             c.deviceVolume = ChannelGains{DEVICE_HALF, DEVICE_HALF};
             return c;
         },
         {"reached the device unchanged", "The samples are not lowered by the stream volume (\u221240.00 dB).",
          "The device's own volume (50 %, \u221218.06 dB) is not in the samples."},
         {"apart from the bar"}},
        {"unchanged apart from the bar",
         [] {
             // No device volume is set here, so the words must not mention one, not even to call
             // it unknown; that remark is kept for a scaled recording.
             PathCheck c = aligned(Verdict::UnchangedApartFromStreamVolume);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             return c;
         },
         {"All 66,150 frames heard reached the device unchanged apart from the bar's level",
          "the sample written times the stream volume (\u221240.00 dB), to the precision of 32-bit float samples."},
         {"device's own volume", "differ"}},
        {"unchanged apart from the bar on a 16-bit sink whose own volume is not in the samples",
         [] {
             // The integer precision must replace the float wording. The device's volume is known
             // but did not change the samples, so it is reported as absent from them and never as
             // the cause of something.
             PathCheck c = aligned(Verdict::UnchangedApartFromStreamVolume);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             c.sinkPrecision = SinkPrecision::integer(16);
             c.deviceVolume = ChannelGains{DEVICE_HALF, DEVICE_HALF};
             return c;
         },
         {"to the precision of 16-bit integer samples.",
          "The device's own volume (50 %, \u221218.06 dB) is not in the samples."},
         {"accounts"}},
        {"scaled and accounted for by the device",
         [] {
             PathCheck c = aligned(Verdict::Scaled);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             c.measuredFactor = {DEVICE_HALF, DEVICE_HALF};
             c.factorShows = true;
             c.deviceVolume = ChannelGains{DEVICE_HALF, DEVICE_HALF};
             c.deviceVolumeExplains = true;
             return c;
         },
         {"scaled beyond the bar's level",
          "times the stream volume (\u221240.00 dB) times the measured factor (\u221218.06 dB)",
          "The device's own volume (50 %, \u221218.06 dB) accounts for it."},
         {"unchanged", "does not account"}},
        {"scaled and not accounted for by the device",
         [] {
             // A default ChannelGains is a gain of one and reads as 100 %, 0.00 dB; it differs
             // from leaving deviceVolume unset, which means not known. With the stream volume at
             // one as well, that volume must drop out of the sentence. The forbidden "accounts for
             // it" does not match the expected "does not account for it".
             PathCheck c = aligned(Verdict::Scaled);
             c.measuredFactor = {DEVICE_HALF, DEVICE_HALF};
             c.factorShows = true;
             c.deviceVolume = ChannelGains{};
             c.deviceVolumeExplains = false;
             return c;
         },
         {"every recorded sample is the sample written times the measured factor (\u221218.06 dB)",
          "The device's own volume (100 %, 0.00 dB) does not account for it."},
         {"unchanged", "stream volume", "accounts for it"}},
        {"scaled without the device's volume known, unlike on each channel",
         [] {
             PathCheck c = aligned(Verdict::Scaled);
             c.measuredFactor = {0.5, -0.5};
             c.factorShows = true;
             return c;
         },
         {"\u22126.02 dB on the left and \u22126.02 dB with the polarity inverted on the right",
          "The device's own volume is not known, so whether it accounts for the factor is not known."},
         {"accounts for it."}},
        {"scaled before a PipeWire sink's own volume",
         [] {
             // Here the device's volume acts after the point of recording, so it cannot be the
             // cause of the factor. The words must leave it out altogether, even the remark that
             // it is not known.
             PathCheck c = aligned(Verdict::Scaled);
             c.measuredFactor = {DEVICE_HALF, DEVICE_HALF};
             c.factorShows = true;
             c.deviceVolumeAfterRecording = true;
             return c;
         },
         {"times the measured factor (\u221218.06 dB)"},
         {"The device's own volume", "accounts for"}},
        {"mixed",
         [] {
             // The share decides what is said of the residual: 0.0004 of its power follows the
             // written signal, which prints as 0.0 %, so it is described as other sound. The
             // factor 1.0001 is about 0.0009 dB and prints as 0.00 dB without a sign.
             PathCheck c = aligned(Verdict::Mixed);
             c.samplesBeyondPrecision = 132'298;
             c.measuredFactor = {1.0001, 1.0001};
             c.factorShows = true;
             c.residualLevelDbfs = -40.04;
             c.largestDifferenceDbfs = -31.2;
             c.residualFollowingShare = 0.0004;
             return c;
         },
         {"mixed with other sound", "132,298 of 132,300 samples differ",
          "the measured factor (0.00 dB)", "the largest difference is \u221231.2 dBFS.",
          "What was added beyond that precision is \u221240.0 dBFS RMS",
          "it does not follow the written signal (only 0.0 % of its power does)."},
         {"unchanged", "filtering"}},
        {"processed by a filter",
         [] {
             // The counterpart of the mixed case: 0.9999 of the residual's power follows the
             // written signal and rounds to 100.0 %, so the words speak of filtering or
             // distortion. A factor above one carries a plus sign: 20·log10(1.03) = +0.26 dB.
             PathCheck c = aligned(Verdict::Processed);
             c.samplesBeyondPrecision = 132'300;
             c.measuredFactor = {1.03, 1.03};
             c.factorShows = true;
             c.residualLevelDbfs = -47.94;
             c.largestDifferenceDbfs = -38.0;
             c.residualFollowingShare = 0.9999;
             return c;
         },
         {"changed on the way", "the measured factor (+0.26 dB)",
          "The difference beyond that precision is \u221247.9 dBFS RMS; 100.0 % of its power follows the written "
          "signal, as filtering or distortion leaves it."},
         {"unchanged", "mixed", "too few"}},
        {"processed in one sample",
         [] {
             // The share is as low as in the mixed case, but a single differing sample is too
             // little to call another sound, so the wording has to change with the verdict. One
             // sample also needs the singular "differs". As factorShows is left unset, the
             // measured factor must stay unmentioned.
             PathCheck c = aligned(Verdict::Processed);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             c.samplesBeyondPrecision = 1;
             c.residualLevelDbfs = -180.6;
             c.largestDifferenceDbfs = -130.3;
             c.residualFollowingShare = 0.0004;
             return c;
         },
         {"1 of 132,300 samples differs from the sample written times the stream volume (\u221240.00 dB) by more "
          "than the precision of 32-bit float samples; the largest difference is \u2212130.3 dBFS.",
          "only 0.0 % of its power follows the written signal, and too few samples carry it for a sound mixed in."},
         {"unchanged", "measured factor", "mixed with"}},
        {"dropouts",
         [] {
             // Places are frames of the recording divided by its rate: 11,025 / 44,100 = 0.25 s,
             // and 512 frames last 11.6 ms. Two dropouts call for the plural and the total 512 +
             // 1,024 = 1,536. The trailing silence is not set and must still appear, as 0 frames.
             PathCheck c = aligned(Verdict::Exact);
             c.framesCompared = 65'638;
             c.dropouts = {{11'025, 512}, {33'075, 1'024}};
             c.leadingSilentFrames = 300;
             return c;
         },
         {"All 65,638 frames heard outside the dropouts reached the device unchanged",
          "The device played digital silence, in one channel or both, instead of the signal 2 times: 512 frames (11.6 ms) at 0.25 s and "
          "1,024 frames (23.2 ms) at 0.75 s into the recording, 1,536 frames in all.",
          "The 300 frames of silence before the first sound and the 0 frames after the last are not compared."},
         {"once"}},
        {"one dropout",
         [] {
             // A single dropout has no total, because it would only repeat the length already
             // given.
             PathCheck c = aligned(Verdict::UnchangedApartFromStreamVolume);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             c.dropouts = {{44'100, 1'024}};
             return c;
         },
         {"silence, in one channel or both, instead of the signal once: 1,024 frames (23.2 ms) at 1.00 s into the "
          "recording."},
         {"in all"}},
        {"many dropouts",
         [] {
             // Long lists are cut: five of the seven dropouts are written out and the rest become
             // "2 more". The total still covers all seven, 7 × 512 = 3,584 frames.
             PathCheck c = aligned(Verdict::Exact);
             c.dropouts = std::vector<Dropout>(7, Dropout{1'000, 512});
             return c;
         },
         {"7 times", ", and 2 more into the recording, 3,584 frames in all."}, {}},
        {"frames not placed and a repeating signal",
         [] {
             // With a period of 42 frames many offsets fit equally well, so the words must admit
             // that the place in the stream is not known. The frames not located get a sentence of
             // their own, since they count neither as dropouts nor as compared.
             PathCheck c = aligned(Verdict::Exact);
             c.dropouts = {{1'000, 512}};
             c.framesNotLocated = 2'048;
             c.periodFrames = 42;
             c.equallyFittingOffsets = 638;
             return c;
         },
         {"The 2,048 frames of sound outside the dropouts could not be placed among the written frames and are not "
          "compared.",
          "The written signal repeats every 42 frames: the recording fits 638 places in the written frames as well "
          "as the one taken, so where in the stream it was recorded is not known."},
         {}},
        {"a processed recording's frames outside its longest stretch",
         [] {
             // The same field as in the case before needs another reason here. A processed
             // recording does not carry the written samples, so frames outside the longest stretch
             // were left out and not searched for in vain.
             PathCheck c = aligned(Verdict::Processed);
             c.dropouts = {{1'000, 512}};
             c.framesNotLocated = 1'000;
             return c;
         },
         {"The 1,000 frames of sound outside the dropouts are not compared: a recording that does not carry the "
          "written samples is lined up on its longest stretch of sound alone."},
         {"could not be placed"}},
        {"a repeating signal with another sound mixed in",
         [] {
             // The remark on repetition does not depend on the samples being unchanged; it must
             // appear for a mixed recording too.
             PathCheck c = aligned(Verdict::Mixed);
             c.periodFrames = 2'205;
             c.equallyFittingOffsets = 59;
             return c;
         },
         {"The written signal repeats every 2,205 frames: the recording fits 59 places"}, {}},
        {"a dropout of one channel",
         [] {
             // The third member names the channel. The cases without it name no side in their
             // list, so a default dropout must not be given one.
             PathCheck c = aligned(Verdict::Exact);
             c.dropouts = {{11'025, 512, Channels::Left}};
             return c;
         },
         {"instead of the signal once: 512 frames (11.6 ms, left channel only) at 0.25 s into the recording."},
         {"right channel"}},
        {"skips in noise",
         [] {
             PathCheck c = aligned(Verdict::Exact);
             c.skips = {{20'001, 1'024}, {29'309, -512, Channels::Right}};
             return c;
         },
         {"The recording jumps in the written signal without silence 2 times: 1,024 frames (23.2 ms) skipped at "
          "0.45 s and 512 frames (11.6 ms, right channel only) heard again at 0.66 s into the recording.",
          "Frames skipped never reached the device; frames heard again reached it twice."},
         {"click", "repeats"}},
        {"a skip in a tone",
         [] {
             // In a signal that repeats every 42 frames, skipping 16 leaves the same samples as
             // skipping 58 or going back 26, so only the nearest jump can be given. A jump of 42
             // leaves no trace at all, and the words have to say so.
             PathCheck c = aligned(Verdict::UnchangedApartFromStreamVolume);
             c.streamVolume = {BAR_40_DB, BAR_40_DB};
             c.periodFrames = 42;
             c.skips = {{20'001, 16}};
             return c;
         },
         {"without silence once: 16 frames (0.4 ms) skipped at 0.45 s into the recording.",
          "The written signal repeats every 42 frames, so a jump shows only as the nearest one that leaves the same "
          "samples, and a jump by whole periods, which leaves them, is neither heard nor shown here; each jump shown "
          "breaks the waveform and is heard as a click."},
         {"in all"}},
        {"resampled by the server",
         [] {
             // A rate other than the 44,100 Hz written is enough to explain why samples cannot be
             // compared, so the fits stay unset and only the spectra serve as evidence.
             PathCheck c = unaligned(Verdict::Resampled, 48'000);
             c.spectrumSimilarity = 0.907;
             return c;
         },
         {"The recording runs at 48,000 Hz, not at the 44,100 Hz written",
          "no recorded sample can be set beside a written one.",
          "The recording's spectrum resembles the written signal's (similarity 0.91)."},
         {"unchanged", "frames heard"}},
        {"shifted by part of a frame",
         [] {
             // The same verdict with the written rate needs the other explanation. The half-frame
             // fit of 0.859 beats 0.497 at a whole frame, which points to a shift by part of a
             // frame; no other rate may be named.
             PathCheck c = unaligned(Verdict::Resampled, 44'100);
             c.wholeFrameFit = 0.497;
             c.halfFrameFit = 0.859;
             c.spectrumSimilarity = 0.80;
             return c;
         },
         {"No whole-frame offset lines the recorded samples up with the written ones: they fit best between two "
          "written frames (85.9 % of the power explained, against 49.7 % at a whole frame)"},
         {"unchanged", "48,000"}},
        {"something else recorded",
         [] {
             // Neither fit explains the recording: the better one, 0.0002, prints as 0.0 %. The
             // words must not suggest a shift between frames just because the half-frame fit is
             // the larger of the two.
             PathCheck c = unaligned(Verdict::NotHeard, 44'100);
             c.wholeFrameFit = 0.0001;
             c.halfFrameFit = 0.0002;
             c.spectrumSimilarity = 0.02;
             return c;
         },
         {"at the best, the written frames explain 0.0 % of the recording's power",
          "the recording (\u22124.8 dBFS RMS) has a spectrum unlike the written signal's (similarity 0.02): it does "
          "not hold the written signal."},
         {"between two written frames", "resembles"}},
        {"silence recorded",
         [] {
             // Digital silence has a level of minus infinity, which must not reach the text as a
             // figure. A similarity would mean nothing here either, so the sentence stands on the
             // silence alone.
             PathCheck c = unaligned(Verdict::NotHeard, 44'100);
             c.recordedLevelDbfs = -std::numeric_limits<double>::infinity();
             c.leadingSilentFrames = c.recordedFrames;
             return c;
         },
         {"The recording holds only digital silence: nothing reached the device's monitor."}, {"similarity"}},
    };
    return all;
}

// Empty on purpose: it only ties the parameter type to the test below.
class Words : public ::testing::TestWithParam<WordsCase> {};

// Both loops use EXPECT, so one run reports each missing or forbidden phrase of a case together
// with the full text. Called with one argument, describe() names the place "the device".
TEST_P(Words, GiveTheFiguresAndNothingMore)
{
    const std::string words = describe(GetParam().check());
    for (const std::string& s : GetParam().says)
        EXPECT_NE(words.find(s), std::string::npos) << "missing: " << s << "\nin: " << words;
    for (const std::string& s : GetParam().neverSays)
        EXPECT_EQ(words.find(s), std::string::npos) << "should not say: " << s << "\nin: " << words;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WordsCase. Without it, a failure would print the bytes of the struct instead of the case's name.
void PrintTo(const WordsCase& c, std::ostream* os)
{
    *os << c.name;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name and wants each name
// once per suite. The phrases in the table go through caseName for that reason, so two cases must
// not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Verdicts, Words, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

// A recording that stands for a monitor only says what reached that monitor.
TEST(WordsOfAPlace, NameWhatTheRecordingStandsForAndNotTheDevice)
{
    // The volume and the skip make describe() name the place in two different sentences, so a "the
    // device" written out in either one is caught by the last check.
    PathCheck c = aligned(Verdict::UnchangedApartFromStreamVolume);
    c.streamVolume = {BAR_40_DB, BAR_40_DB};
    c.skips = {{20'001, 1'024}};
    const std::string words = describe(c, "Monitor of Effects Sink");
    EXPECT_NE(words.find("reached Monitor of Effects Sink unchanged apart from the bar's level"), std::string::npos)
        << words;
    EXPECT_NE(words.find("Frames skipped never reached Monitor of Effects Sink;"), std::string::npos) << words;
    EXPECT_EQ(words.find("reached the device"), std::string::npos) << words;
}

} // namespace
} // namespace sonivex::pathcheck
