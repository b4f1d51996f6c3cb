// sonivex-analyse as a user runs it, on files written from the synthesis's
// own frames by models of what a path does to them: one verdict per case,
// where in the signal the recording was found, its events; and the files
// and arguments it must refuse, with their exit status and reason.
#include "analyse/analysis.h"
#include "render/signal_names.h"

#include "analyse_run.h"
#include "recordings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sonivex::analyse::test {
namespace {

namespace fs = std::filesystem;
using namespace pathcheck::test;
using synth::Signal;

// 44,100, as the sentences expected further down show, so AT is 14,705: five frames into the
// sine's 351st period of 42.
constexpr std::size_t SECOND = synth::SAMPLE_RATE_HZ;
// Not where the sine crosses zero: its first frame is sound.
constexpr std::size_t AT = SECOND / 3 + 5;
constexpr std::size_t RECORDED_FRAMES = 3 * SECOND;
constexpr std::uint32_t CONVERTED_RATE_HZ = 48'000;
constexpr int BAR_DB = 20;
// Both positions count frames of the recording, not of the signal. The dropout ends at frame
// 44,612, well before the skip at 88,200, so the two events stay apart and each can be expected by
// its own place.
constexpr std::size_t DROPOUT_AT = SECOND;
constexpr std::size_t DROPOUT_FRAMES = 512;
constexpr std::size_t SKIP_AT = 2 * SECOND;
// Noise has no short period to hide part of a jump, so here the whole 1,024 is expected back,
// unlike the sine's skip below.
constexpr std::size_t SKIPPED_FRAMES = 1'024;
// The sine repeats every 42 frames: a jump of 100 shows as one of 16.
constexpr std::size_t SINE_SKIPPED_FRAMES = 100;
// Frame 13,230,017, inside the ten minutes of noise that are searched; the 17 keeps it off a whole
// second.
constexpr std::size_t FAR_INTO_NOISE = 5 * 60 * SECOND + 17;
constexpr double MIXED_DBFS = -40.0;
constexpr std::uint64_t OTHER_NOISE_SEED = 12'345;

const Encoding INT16{PCM, 16};
const Encoding INT24{PCM, 24};
const Encoding INT32_EXTENSIBLE{PCM, 32, true};
const Encoding FLOAT32{IEEE_FLOAT, 32};

using sonivex::testing::Outcome;

// A fixture class of its own gives these tests their own suite name, since gtest groups tests by
// the class named in TEST_F.
class AnalyseCli : public AnalyseRun {};

// The frames a recording from `at` on heard, `extra` more for what a skip
// passes over.
std::vector<synth::Frame> heardFrames(Signal s, std::size_t at, std::size_t extra = 0)
{
    // The signal is written from its start and the first `at` frames dropped, so time and memory
    // grow with `at`: a recording from five minutes in costs the five minutes too.
    std::vector<synth::Frame> w = writtenFrames(s, at + RECORDED_FRAMES + extra);
    return {w.begin() + static_cast<std::ptrdiff_t>(at), w.end()};
}

// The frames heard with `frames` of them never heard from `skipAt` on, and
// the ones from `dropoutAt` replaced by silence.
std::vector<float> withSkipAndDropout(Signal s, std::size_t frames, std::optional<std::size_t> dropoutAt)
{
    // Asks for `frames` more than a recording's length, so that after the cut below exactly
    // RECORDED_FRAMES are left and the expected counts need no correction for the skip.
    std::vector<synth::Frame> w = heardFrames(s, AT, frames);
    w.erase(w.begin() + static_cast<std::ptrdiff_t>(SKIP_AT), w.begin() + static_cast<std::ptrdiff_t>(SKIP_AT + frames));
    std::vector<float> r = heard(w);
    // Runs after the cut, so `dropoutAt` is a place in the finished recording. The samples are
    // interleaved left and right, hence the factor of two: frames 44,100 to 44,611 are samples
    // 88,200 to 89,223.
    if (dropoutAt)
        std::fill(r.begin() + static_cast<std::ptrdiff_t>(2 * *dropoutAt),
                  r.begin() + static_cast<std::ptrdiff_t>(2 * (*dropoutAt + DROPOUT_FRAMES)), 0.0f);
    return r;
}

// The JSON list holding exactly this one event. The brackets are part of the text looked for, so a
// second event in the same list would make the search fail.
std::string event(std::size_t at, std::ptrdiff_t frames)
{
    return "[{\"at\": " + std::to_string(at) + ", \"frames\": " + std::to_string(frames) + ", \"channels\": \"both\"}]";
}

TEST_F(AnalyseCli, GivesOneVerdictPerPathWithWhereAndWhatHappened)
{
    // The gain the program's own volume rule gives for 20 dB. The same number is later passed to
    // --attenuation, and the verdict on level depends on the two agreeing.
    const double bar = streamVolumeFor(BAR_DB).left;
    struct Case {
        const char* what;
        Signal signal;
        // A function rather than the samples themselves, so a recording is made only when its case
        // runs and the long ones are not all held at once.
        std::function<std::vector<float>()> recording;
        Encoding encoding;
        std::uint32_t rateHz;
        std::vector<std::string> options;
        const char* verdict;
        std::vector<std::string> parts; // in the JSON besides the verdict
    };
    // Looks for the empty list itself: an event reported where none was put in fails the case,
    // even if the verdict is right.
    const std::string noDropouts = "\"dropouts\": []";
    const std::string noSkips = "\"skips\": []";
    // `found_at` is a place in the signal and `at` in an event one in the recording. The factor is
    // what is left after the attenuation given: a recording 20 dB down, analysed as 21 dB down,
    // comes out just under 1 dB too loud, which the digits 0.999 match. A dropout's frames are not
    // compared, so 132,300 less 512 leaves 131,788, while a skip takes nothing off the count.
    const Case cases[] = {
        {"noise unchanged", Signal::Noise, [] { return heard(heardFrames(Signal::Noise, AT)); }, INT16,
         synth::SAMPLE_RATE_HZ, {}, "exact",
         {"\"found_at\": " + std::to_string(AT), "\"frames_compared\": " + std::to_string(RECORDED_FRAMES),
          "\"samples_beyond\": 0", "\"factor_db\": {\"left\": 0.0000, \"right\": 0.0000}", noDropouts, noSkips}},
        {"the sine unchanged in 24 bits", Signal::Sine1050, [] { return heard(heardFrames(Signal::Sine1050, AT)); },
         INT24, synth::SAMPLE_RATE_HZ, {}, "exact", {"\"format\": \"24-bit integer\"", "\"period_frames\": 42"}},
        {"the square unchanged in 32 bits, extensible", Signal::Square441,
         [] { return heard(heardFrames(Signal::Square441, AT)); }, INT32_EXTENSIBLE, synth::SAMPLE_RATE_HZ, {},
         "exact", {"\"format\": \"32-bit integer\""}},
        {"noise after half a second of silence", Signal::Noise,
         [] {
             // SECOND counts samples here, not frames: 44,100 interleaved samples are 22,050
             // stereo frames, half a second. The silence must not move `found_at`, which still has
             // to be AT.
             std::vector<float> r(SECOND, 0.0f);
             const std::vector<float> sound = heard(heardFrames(Signal::Noise, AT));
             r.insert(r.end(), sound.begin(), sound.end());
             return r;
         },
         INT16, synth::SAMPLE_RATE_HZ, {}, "exact", {"\"found_at\": " + std::to_string(AT)}},
        {"noise five minutes in", Signal::Noise, [] { return heard(heardFrames(Signal::Noise, FAR_INTO_NOISE)); },
         INT16, synth::SAMPLE_RATE_HZ, {}, "exact", {"\"found_at\": " + std::to_string(FAR_INTO_NOISE)}},
        {"the 60 Hz/7 kHz mix at the bar's level on a float sink", Signal::Imd60_7000,
         [bar] { return scaledByPulseAudio(heardFrames(Signal::Imd60_7000, AT), bar); }, FLOAT32,
         synth::SAMPLE_RATE_HZ, {"--attenuation", std::to_string(BAR_DB)}, "unchanged-apart-from-level",
         {"\"samples_beyond\": 0"}},
        {"noise at the bar's level on a 16-bit sink", Signal::Noise,
         [bar] { return scaledByPulseAudioS16(heardFrames(Signal::Noise, AT), bar); }, INT16,
         synth::SAMPLE_RATE_HZ, {"--attenuation", std::to_string(BAR_DB)}, "unchanged-apart-from-level", {}},
        {"noise at the bar's level, analysed a decibel off", Signal::Noise,
         [bar] { return scaledByPulseAudio(heardFrames(Signal::Noise, AT), bar); }, FLOAT32, synth::SAMPLE_RATE_HZ,
         {"--attenuation", std::to_string(BAR_DB + 1)}, "scaled", {"\"factor_db\": {\"left\": 0.999"}},
        {"noise at an unknown gain", Signal::Noise,
         [] {
             std::vector<float> r = heard(heardFrames(Signal::Noise, AT));
             // Half the amplitude is 20 log10(0.5) = -6.0206 dB, the figure expected for both
             // channels. No attenuation is passed, so the verdict is a plain scaling.
             scale(r, 0.5f);
             return r;
         },
         FLOAT32, synth::SAMPLE_RATE_HZ, {}, "scaled", {"\"factor_db\": {\"left\": -6.0206, \"right\": -6.0206}"}},
        {"noise with a dropout and a skip", Signal::Noise,
         [] { return withSkipAndDropout(Signal::Noise, SKIPPED_FRAMES, DROPOUT_AT); }, INT16, synth::SAMPLE_RATE_HZ,
         {}, "exact",
         {"\"dropouts\": " + event(DROPOUT_AT, DROPOUT_FRAMES), "\"skips\": " + event(SKIP_AT, SKIPPED_FRAMES),
          "\"frames_compared\": " + std::to_string(RECORDED_FRAMES - DROPOUT_FRAMES)}},
        {"the sine with a skip of part of a period", Signal::Sine1050,
         [] { return withSkipAndDropout(Signal::Sine1050, SINE_SKIPPED_FRAMES, std::nullopt); }, INT16,
         synth::SAMPLE_RATE_HZ, {}, "exact", {"\"skips\": " + event(SKIP_AT, 16), noDropouts}},
        {"noise with another noise mixed in", Signal::Noise,
         [] {
             std::vector<float> r = heard(heardFrames(Signal::Noise, AT));
             // The added noise starts from another seed, so no shift or gain of the written noise
             // accounts for it, and the verdict has to be neither exact nor scaled.
             mixIn(r, heard(writtenFrames(Signal::Noise, RECORDED_FRAMES, OTHER_NOISE_SEED)), MIXED_DBFS);
             return r;
         },
         FLOAT32, synth::SAMPLE_RATE_HZ, {}, "mixed", {}},
        {"noise converted to 48 kHz", Signal::Noise,
         [] { return resampled(heard(heardFrames(Signal::Noise, AT)), CONVERTED_RATE_HZ); }, FLOAT32,
         CONVERTED_RATE_HZ, {}, "resampled", {"\"rate_hz\": 48000", "\"factor_db\": null"}},
        {"the 5/6 kHz mix converted to 48 kHz", Signal::Imd5000_6000,
         [] { return resampled(heard(heardFrames(Signal::Imd5000_6000, AT)), CONVERTED_RATE_HZ); }, INT24,
         CONVERTED_RATE_HZ, {}, "resampled", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--signal", std::string(render::nameOf(c.signal)), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The header carries the case's own rate, so a converted recording says 48,000 Hz and its
        // samples agree with it. The path goes last, after the options, as in the usage line.
        args.push_back(file("recording.wav", wavFile(c.recording(), c.encoding, c.rateHz)));
        const Outcome o = analyse(args);
        // An assertion, not an expectation: without a successful run there is no JSON worth
        // searching, and the test ends here with the tool's own message.
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, "");
        // The closing quote belongs to the text looked for, so a longer verdict that merely begins
        // with the same word does not match.
        EXPECT_NE(o.out.find("\"verdict\": \"" + std::string(c.verdict) + "\""), std::string::npos) << o.out;
        for (const std::string& part : c.parts)
            EXPECT_NE(o.out.find(part), std::string::npos) << part << " not in " << o.out;
    }
}

TEST_F(AnalyseCli, SaysTheVerdictAndWhereInSentencesWithoutJson)
{
    const std::string path = file("sine.wav", wavFile(heard(heardFrames(Signal::Sine1050, AT)), INT16,
                                                      synth::SAMPLE_RATE_HZ));
    const Outcome o = analyse({"--signal", "sine-1050", path});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // `rfind` with position 0 can match only at the very start, so this tests how the output
    // begins. 132,300 frames at 44,100 Hz give the 3.00 s.
    EXPECT_EQ(o.out.rfind("Recording: stereo, 44,100 Hz, 16-bit integer, 132,300 frames (3.00 s).\nIts first sound is frame ", 0),
              0u)
        << o.out;
    // The frame number between the two texts is left unchecked here; the JSON cases above pin it
    // down for noise.
    EXPECT_NE(o.out.find(" of sine-1050 from a fresh start, or any whole number of the tone's periods later.\n"
                         "Verdict: exact.\nAll 132,300 frames heard reached the device unchanged"),
              std::string::npos)
        << o.out;
}

TEST_F(AnalyseCli, RefusesBadFilesAndArgumentsWithStatusTwoAndTheReason)
{
    const std::vector<float> sound = heard(heardFrames(Signal::Noise, AT));
    Bytes truncated = wavFile(sound, INT16, synth::SAMPLE_RATE_HZ);
    // Only the bytes are cut; the header still promises 132,300 frames of 4 bytes, 529,200 in all.
    // The whole file is 529,244 bytes with its 44 of header, so half is 264,622 and 264,578 of
    // data remain, the numbers in the expected reason.
    truncated.resize(truncated.size() / 2);
    // 8,820 samples are 4,410 stereo frames, under the 8,192 the search needs.
    const std::vector<float> tenthOfASecond(sound.begin(), sound.begin() + 2 * SECOND / 10);
    // The same samples read three to a frame: 132,300 of them make 44,100 whole frames, so the
    // channel count is the only thing wrong with the file.
    const std::vector<float> three(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(3 * SECOND));
    // A file the tool accepts, so that the cases with a bad signal name or attenuation can be
    // refused only for that argument.
    const std::string good = file("good.wav", wavFile(sound, INT16, synth::SAMPLE_RATE_HZ));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {"not a WAV file", {"--signal", "noise", file("notes.wav", text("not a recording\n"))},
         "notes.wav: not a WAV file (no RIFF/WAVE header)"},
        {"a truncated file", {"--signal", "noise", file("cut.wav", truncated)},
         "cut.wav: truncated: the data chunk holds 529200 bytes, but only 264578 follow in the file"},
        {"a file too short to be found",
         {"--signal", "noise", file("short.wav", wavFile(tenthOfASecond, INT16, synth::SAMPLE_RATE_HZ))},
         "short.wav: too short: 4,410 frames of sound; at least 8,192 (0.19 s) are needed to find where in the "
         "signal the recording starts"},
        {"three channels", {"--signal", "noise", file("three.wav", riff(fmtChunk(INT16, 3, synth::SAMPLE_RATE_HZ) +
                                                                         chunk("data", encoded(three, INT16))))},
         "three.wav: a WAV file of 3 channels: the recording must be mono or stereo"},
        {"a file that is not there", {"--signal", "noise", (dir_ / "missing.wav").string()},
         "cannot open '" + (dir_ / "missing.wav").string() + "': No such file or directory"},
        {"an unknown signal", {"--signal", "pink", good},
         "unknown signal 'pink'; valid: noise, sine-1050, sine-1050-antiphase, square-441, imd-60-7000, "
         "imd-5000-6000, imd-8000-9000 (see --help)"},
        {"an attenuation beyond the bar", {"--signal", "noise", "--attenuation", "90", good},
         "--attenuation '90' is not a whole number of dB from 0 to 80 (see --help)"},
        {"no file", {"--signal", "noise"}, "missing FILE.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = analyse(c.args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err.rfind("sonivex-analyse: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
        // The first line break has to be the last character, which holds the whole reason to a
        // single line.
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
}

TEST_F(AnalyseCli, GivesNoVerdictForNoiseRecordedLaterThanItSearches)
{
    // One second past the end of the search. The limit comes from the constant, but the message
    // below spells out 10 minutes, so a change to the one needs a change to the other.
    const std::size_t later = NOISE_SEARCH_SECONDS * SECOND + SECOND;
    const std::string path = file("late.wav", wavFile(heard(heardFrames(Signal::Noise, later)), INT16,
                                                      synth::SAMPLE_RATE_HZ));
    const Outcome o = analyse({"--signal", "noise", "--json", path});
    // Status 1, not 2: the file and arguments are in order, yet no place in the signal was found.
    // Standard output stays empty even with --json.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("late.wav: the recording's first sound is not in the first 10 minutes of the noise"),
              std::string::npos)
        << o.err;
}

TEST_F(AnalyseCli, PrintsHelpAndVersion)
{
    const Outcome help = analyse({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: sonivex-analyse --signal NAME [--attenuation DB] [--json] FILE.wav\n", 0), 0u);
    // The unknown signal and the absent file would each be refused with status 2, so this also
    // shows that --version is answered before either is checked.
    const Outcome version = analyse({"--version", "--signal", "pink"});
    EXPECT_EQ(version.exitCode, 0);
    // The version macro must expand to a string literal, as it is joined to its neighbours at
    // compile time.
    EXPECT_EQ(version.out, "sonivex-analyse " SONIVEX_VERSION "\n");
}

} // namespace
} // namespace sonivex::analyse::test
