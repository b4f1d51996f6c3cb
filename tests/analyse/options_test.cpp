// sonivex-analyse's pure parts beside the search: its command line, the
// stream volume the bar's position gives, and the JSON it writes.
#include "analyse/analysis.h"
#include "analyse/json_report.h"
#include "analyse/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sonivex::analyse {
namespace {

using synth::Signal;

// The arguments come without the program's name. Options may stand before or after the file, and a
// value may follow its option as the next argument or after an equals sign.
TEST(AnalyseOptions, TakesTheSignalTheLevelTheFormAndOneFile)
{
    struct Case {
        std::vector<std::string> args;
        Signal signal;
        std::optional<int> attenuationDb;
        bool json;
        std::string file;
    };
    // Attenuations 0 and 80 are the two ends of the accepted range, and 0 must stay distinct from
    // nullopt, which means none was given. "007" reads as decimal 7, and the file "x" shows that
    // no .wav ending is required.
    const Case cases[] = {
        {{"--signal", "noise", "a.wav"}, Signal::Noise, std::nullopt, false, "a.wav"},
        {{"a.wav", "--signal=imd-60-7000"}, Signal::Imd60_7000, std::nullopt, false, "a.wav"},
        {{"--signal", "sine-1050", "--attenuation", "0", "--json", "rec.wav"}, Signal::Sine1050, 0, true, "rec.wav"},
        {{"--attenuation=80", "--signal", "square-441", "x"}, Signal::Square441, 80, false, "x"},
        {{"--json", "--signal", "imd-8000-9000", "--attenuation", "007", "y.wav"}, Signal::Imd8000_9000, 7, true,
         "y.wav"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(c.args);
        // The message is built only on failure; on success std::get would throw, as the variant
        // then holds Options.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << c.args[0] << ": " << std::get<std::string>(parsed);
        const Options& o = std::get<Options>(parsed);
        EXPECT_EQ(o.signal, c.signal);
        EXPECT_EQ(o.attenuationDb, c.attenuationDb);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.file, c.file);
    }
}

// Each reason is looked for as a part of the error text, so wording around it may change without
// breaking the test.
TEST(AnalyseOptions, RefusesBadArgumentsWithTheReasonAndHelpAndVersionWin)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // "-3" is taken as the value of --attenuation and refused as a number, not as an unknown
    // option. An empty value after the equals sign is a bad number too, while a missing argument
    // has its own message. Repeating an option is refused even when both values agree.
    const Case cases[] = {
        {{"a.wav"}, "missing --signal NAME (one of noise, sine-1050,"},
        {{"--signal", "noise"}, "missing FILE.wav"},
        {{"--signal", "pink", "a.wav"}, "unknown signal 'pink'; valid: noise, sine-1050, sine-1050-antiphase, "
                                        "square-441, imd-60-7000, imd-5000-6000, imd-8000-9000"},
        {{"--signal", "noise", "--attenuation", "81", "a.wav"}, "--attenuation '81' is not a whole number of dB from 0 to 80"},
        {{"--signal", "noise", "--attenuation", "-3", "a.wav"}, "not a whole number"},
        {{"--signal", "noise", "--attenuation", "2.5", "a.wav"}, "not a whole number"},
        {{"--signal", "noise", "--attenuation=", "a.wav"}, "not a whole number"},
        {{"--signal", "noise", "--attenuation"}, "--attenuation needs a value"},
        {{"--signal", "noise", "--signal", "noise", "a.wav"}, "--signal given twice"},
        {{"--signal", "noise", "--json", "--json", "a.wav"}, "--json given twice"},
        {{"--signal", "noise", "a.wav", "b.wav"}, "unexpected argument 'b.wav': one file is analysed at a time"},
        {{"--signal", "noise", "--gain", "3", "a.wav"}, "unknown option '--gain'"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(c.args);
        const std::string* error = std::get_if<std::string>(&parsed);
        ASSERT_NE(error, nullptr) << c.reason;
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    }
    // Help wins over both the version and the unknown signal, wherever it stands; the version wins
    // over an unknown option. Neither needs a signal or a file.
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseOptions({"--signal", "pink", "--version", "-h"})));
    EXPECT_TRUE(std::holds_alternative<VersionRequested>(parseOptions({"--bad", "--version"})));
    // SONIVEX_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(versionText(), "sonivex-analyse " SONIVEX_VERSION "\n");
}

// The bar's position p gives the wave volume 0xAFFF * 10^(-p/20), cut to a
// whole step, which libpulse keeps on its cube-root scale: within a volume
// step (0.01 dB at the quietest) of that volume over 0xFFFF.
TEST(AnalyseStreamVolume, IsTheBarsLevelAsTheBackendPlaysItAndOneWithoutIt)
{
    // No position means no scaling at all, so the gains are compared exactly.
    EXPECT_EQ(streamVolumeFor(std::nullopt), (synth::ChannelGains{1.0, 1.0}));
    for (const int position : {0, 1, 20, 40, 63, 80}) {
        SCOPED_TRACE(position);
        // Position 0 is not full volume: 45,055 / 65,535 is about -3.25 dB. The cut to a whole
        // step matters most at the quiet end: position 80 gives 4.5055, cut to 4, which is about 1
        // dB lower and far outside the tolerance of 0.01 dB.
        const double wave = std::floor(0xAFFF * std::pow(10.0, -position / 20.0));
        const synth::ChannelGains g = streamVolumeFor(position);
        EXPECT_EQ(g.left, g.right);
        EXPECT_NEAR(20 * std::log10(g.left), 20 * std::log10(wave / 0xFFFF), 0.01);
    }
}

TEST(AnalyseJson, EscapesWhatAJsonStringCannotHoldAndPassesUtf8)
{
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"exact\"", "\"say \\\"exact\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"two\nlines\ttab", "\"two\\nlines\\u0009tab\""},
        {std::string("nul\0here", 8), "\"nul\\u0000here\""},
        {"\x1f\x7f", "\"\\u001f\\u007f\""},
        {"\u2212" "40 dB", "\"\u2212" "40 dB\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonString(c.text), c.json);
}

// The report is compared as text, so the order of its keys, the spacing and the number of decimals
// are all fixed by this test.
TEST(AnalyseJson, GivesTheVerdictTheFactorAndEveryEventAndNullWhatWasNotMeasured)
{
    WavRecording recording;
    recording.rateHz = 48'000;
    recording.format = {SampleFormat::Encoding::Float, 32};
    Analysis scaled;
    scaled.foundAt = 123;
    pathcheck::PathCheck& c = scaled.check;
    c.verdict = pathcheck::Verdict::Scaled;
    // A factor of 0.5 is 20 * log10(0.5) = -6.0206 dB. The -1.0 comes out as 0.0000, as the
    // decibels carry the size of the factor and not its sign.
    c.measuredFactor = {0.5, -1.0};
    c.framesCompared = 1'000;
    c.samplesBeyondPrecision = 0;
    c.dropouts = {{.atFrame = 100, .frames = 512, .channels = pathcheck::Channels::Both},
                  {.atFrame = 700, .frames = 40, .channels = pathcheck::Channels::Right}};
    // A skip's length is signed and has to reach the JSON with its minus.
    c.skips = {{.atFrame = 900, .frames = -42, .channels = pathcheck::Channels::Left}};
    const std::string json = jsonReport("noise", recording, scaled);
    // rfind from position 0 can match only at the very start, so this checks a prefix. It ends
    // where the value of "words" begins, leaving that wording open.
    for (const char* part :
         {"{\"signal\": \"noise\", \"rate_hz\": 48000, \"channels\": 2, \"format\": \"32-bit float\", \"found_at\": 123, "
          "\"verdict\": \"scaled\", \"factor_db\": {\"left\": -6.0206, \"right\": 0.0000}, \"frames_compared\": 1000, "
          "\"samples_beyond\": 0, \"dropouts\": [{\"at\": 100, \"frames\": 512, \"channels\": \"both\"}, "
          "{\"at\": 700, \"frames\": 40, \"channels\": \"right\"}], \"skips\": [{\"at\": 900, \"frames\": -42, "
          "\"channels\": \"left\"}], \"period_frames\": 0, \"words\": \""})
        EXPECT_EQ(json.rfind(part, 0), 0u) << json;
    // With the prefix this shows one object on a single line, with no newline at its end either.
    EXPECT_EQ(json.back(), '}');
    EXPECT_EQ(json.find('\n'), std::string::npos);

    // foundAt is left unset and has to appear as null. Zero has no finite level in decibels, so
    // with both factors 0 the whole factor_db is null.
    Analysis silent;
    silent.check.verdict = pathcheck::Verdict::NotHeard;
    silent.check.measuredFactor = {0.0, 0.0};
    const std::string none = jsonReport("sine-1050", recording, silent);
    EXPECT_NE(none.find("\"found_at\": null, \"verdict\": \"not-heard\", \"factor_db\": null,"), std::string::npos)
        << none;
    // With one channel at zero factor_db stays an object, and only that channel is null.
    Analysis mutedChannel = scaled;
    mutedChannel.check.measuredFactor = {0.0, 1.0};
    EXPECT_NE(jsonReport("noise", recording, mutedChannel).find("\"factor_db\": {\"left\": null, \"right\": 0.0000}"),
              std::string::npos);
}

} // namespace
} // namespace sonivex::analyse
