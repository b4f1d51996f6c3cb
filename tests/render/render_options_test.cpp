// sonivex-render's pure parts: durations, options, names, the WAV header.
#include "render/duration.h"
#include "render/options.h"
#include "render/signal_names.h"
#include "render/wav_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sonivex::render {
namespace {

// Tables of inputs go through the functions that turn text into a frame count, a command line into
// Options, a signal into its name and a frame count into header bytes; no process is run and no
// file written. framesForSeconds() and parseOptions() return a variant whose string alternative is
// the error message, so std::get_if tells acceptance from refusal. Messages are matched by a
// fragment, which leaves the rest of the wording free to change. The tests share no state and can
// run in any order.
TEST(RenderDuration, DecimalSecondsGiveTheFloorOfTheExactFrameCount)
{
    struct Case {
        const char* text;
        std::uint64_t frames;
    };
    // Fractions of a frame are dropped: 1.00001 s is 44,100.441 frames and gives 44,100, and
    // 0.0000227 s is about 1.001 and gives 1. A day's count, 3,810,240,000, is more than a signed
    // 32-bit integer holds.
    const Case cases[] = {
        {"1", 44'100},        {"600", 26'460'000},  {"0.5", 22'050},        {".5", 22'050},
        {"2.", 88'200},       {"0.3", 13'230},      {"1.00001", 44'100},    {"0.0000227", 1},
        {"007.25", 319'725},  {"86400", 3'810'240'000},
        // 1/44100 s to 18 decimals is just below one frame.
        {"0.000022675736961451", 0},
    };
    for (const Case& c : cases) {
        const auto result = framesForSeconds(c.text);
        // A count of 0 in the table stands for a refusal: a duration that rounds down to no frames
        // is an error, not an empty result.
        if (c.frames == 0) {
            EXPECT_NE(std::get_if<std::string>(&result), nullptr) << c.text;
            continue;
        }
        // std::get throws on the wrong alternative, but the message is built only on failure, when
        // the variant holds the string.
        ASSERT_NE(std::get_if<std::uint64_t>(&result), nullptr) << c.text << ": " << std::get<std::string>(result);
        EXPECT_EQ(std::get<std::uint64_t>(result), c.frames) << c.text;
    }
}

TEST(RenderDuration, RefusesWhatIsNotAPositiveDecimalUpToADay)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    // "-0" is refused for its sign although its value is zero. The very long number does not fit
    // 64 bits and must still meet the upper limit instead of wrapping to a small value. Too many
    // decimals are refused, not rounded, even where they could not change the frame count.
    const Case cases[] = {
        {"", "needs a value"},         {"-1", "positive"},          {"-0", "positive"},
        {"0", "more than zero"},       {"0.000", "more than zero"}, {"abc", "decimal number"},
        {"nan", "decimal number"},     {"inf", "decimal number"},   {"1e3", "decimal number"},
        {"1,5", "decimal number"},     {"1.2.3", "decimal number"}, {".", "decimal number"},
        {"+5", "decimal number"},      {" 5", "decimal number"},    {"86400.001", "at most 86400"},
        {"100000000000000000000000", "at most 86400"},
        {"1.0000000000000000001", "at most 18 decimals"},
    };
    for (const Case& c : cases) {
        const auto result = framesForSeconds(c.text);
        const std::string* error = std::get_if<std::string>(&result);
        ASSERT_NE(error, nullptr) << "'" << c.text << "' was accepted";
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
        // The command-line test expects exactly one line on standard error, so a message must not
        // bring its own line break.
        EXPECT_EQ(error->find('\n'), std::string::npos);
    }
}

TEST(RenderOptions, GoodCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        synth::Signal signal;
        std::uint64_t frames;
        Format format;
        std::string output;
    };
    // The rows cover options in any order, the --name=value form and the long --output. The first
    // row gives no --format, so WAV is the default.
    const Case cases[] = {
        {{"--signal", "noise", "--seconds", "1", "-o", "a.wav"}, synth::Signal::Noise, 44'100, Format::Wav, "a.wav"},
        {{"-o", "-", "--format", "raw", "--seconds", "0.5", "--signal", "imd-60-7000"},
         synth::Signal::Imd60_7000, 22'050, Format::Raw, "-"},
        {{"--signal=sine-1050-antiphase", "--seconds=2", "--format=wav", "--output=b"},
         synth::Signal::Sine1050Antiphase, 88'200, Format::Wav, "b"},
        // A WAV file's limit does not apply to raw output.
        {{"--signal", "square-441", "--seconds", "86400", "--format", "raw", "-o", "c"}, synth::Signal::Square441,
         3'810'240'000, Format::Raw, "c"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(c.args);
        const Options* o = std::get_if<Options>(&parsed);
        // The variant may also hold HelpRequested or VersionRequested, for which
        // std::get<std::string> would throw while the failure message is built.
        ASSERT_NE(o, nullptr) << (std::holds_alternative<std::string>(parsed) ? std::get<std::string>(parsed) : "");
        EXPECT_EQ(o->signal, c.signal);
        EXPECT_EQ(o->frames, c.frames);
        EXPECT_EQ(o->format, c.format);
        EXPECT_EQ(o->output, c.output);
    }
}

TEST(RenderOptions, HelpThenVersionWinOverEverythingElse)
{
    struct Case {
        std::vector<std::string> args;
        bool help; // else the version
    };
    // Help wins even when it comes after --version, and both win over bad values, missing options
    // and stray arguments. The parser therefore cannot return at the first error or at the first
    // --version.
    const Case cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--signal", "bogus", "--help"}, true},
        {{"--version", "--help"}, true},
        {{"--version"}, false},
        {{"--signal", "bogus", "--seconds", "-1", "--version"}, false},
        {{"-o", "x", "--version", "stray"}, false},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(c.args);
        // Both alternatives are checked, so an error string fails whichever result the row
        // expects.
        EXPECT_EQ(std::holds_alternative<HelpRequested>(parsed), c.help) << c.args.back();
        EXPECT_EQ(std::holds_alternative<VersionRequested>(parsed), !c.help) << c.args.back();
    }
    EXPECT_NE(usageText().find("imd-8000-9000"), std::string::npos);
    EXPECT_NE(usageText().find("--version"), std::string::npos);
}

TEST(RenderOptions, BadCommandLinesSayWhy)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // 30,000 s make 1,323,000,000 frames or 5,292,000,000 bytes, too many for a 32-bit size field,
    // though the duration itself is within a day. A repeated option is refused even with the same
    // value. A final -o without a value and an -o with an empty one get different messages.
    const Case cases[] = {
        {{}, "missing --signal"},
        {{"--signal", "noise", "-o", "x"}, "missing --seconds"},
        {{"--signal", "noise", "--seconds", "1"}, "missing -o"},
        {{"--signal", "pink", "--seconds", "1", "-o", "x"}, "valid: noise, sine-1050, sine-1050-antiphase"},
        {{"--signal", "noise", "--seconds", "1", "--format", "flac", "-o", "x"}, "unknown format 'flac'"},
        {{"--signal", "noise", "--seconds", "30000", "-o", "x"}, "too long for a WAV file"},
        {{"--signal", "noise", "--seconds", "1", "-o", "x", "--volume", "3"}, "unknown option '--volume'"},
        {{"--signal", "noise", "--seconds", "1", "-o", "x", "y"}, "unexpected argument 'y'"},
        {{"--signal", "noise", "--signal", "noise", "--seconds", "1", "-o", "x"}, "given twice"},
        {{"--signal", "noise", "--seconds", "1", "-o"}, "-o needs a value"},
        {{"--signal", "noise", "--seconds", "1", "-o", ""}, "-o needs a path"},
        {{"--signal", "noise", "--seconds", "x", "-o", "f"}, "decimal number"},
        {{"--version=2"}, "unknown option '--version'"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseOptions(c.args);
        const std::string* error = std::get_if<std::string>(&parsed);
        ASSERT_NE(error, nullptr) << c.reason;
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;
    }
}

TEST(RenderNames, EveryNameMapsToItsSignalAndBack)
{
    for (int i = 0; i < synth::SIGNAL_COUNT; ++i) {
        const auto s = static_cast<synth::Signal>(i);
        // The round trip also fails if two signals share a name, since the lookup could return
        // only one of them.
        EXPECT_EQ(signalFromName(nameOf(s)), s);
    }
    // Lookup is case-sensitive, and an unknown name gives an empty optional.
    EXPECT_EQ(signalFromName("Noise"), std::nullopt);
    EXPECT_EQ(allSignalNames(),
              "noise, sine-1050, sine-1050-antiphase, square-441, imd-60-7000, imd-5000-6000, imd-8000-9000");
}

TEST(RenderWavHeader, CanonicalPcmHeaderForTheFrameCount)
{
    const auto h = wavHeader(1'000);
    // 1,000 frames are 4,000 data bytes, 0x0FA0, stored low byte first as A0 0F. The RIFF size
    // adds the 36 header bytes that follow it: 4,036 is 0x0FC4. Likewise 44,100 is 0xAC44 and
    // 176,400 is 0x2B110.
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 0xC4, 0x0F, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
        4, 0, 16, 0, 'd', 'a', 't', 'a', 0xA0, 0x0F, 0, 0,
    };
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.end()), expected);
    // The largest count still fits the RIFF size field.
    const auto big = wavHeader(MAX_WAV_FRAMES);
    const std::uint32_t riffSize = big[4] | big[5] << 8 | big[6] << 16 | static_cast<std::uint32_t>(big[7]) << 24;
    EXPECT_EQ(riffSize, 36 + MAX_WAV_FRAMES * 4);
    // Together with the check above this fixes the limit at 1,073,741,814 frames: its RIFF size is
    // 4,294,967,292, and one more frame gives 4,294,967,296, just past 32 bits.
    EXPECT_GT((MAX_WAV_FRAMES + 1) * 4 + 36, 0xFFFF'FFFFull);
}

} // namespace
} // namespace sonivex::render
