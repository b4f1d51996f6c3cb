/*
 * Turns the arguments after the program name into Options or an error line, and composes the help
 * and version texts. parseOptions gives cli::parse two things: the table from syntax(), which says
 * what may be written, and optionsFrom, which checks the scanned values and fills Options. The
 * help and the error for a bad attenuation take their range from the same constants the check
 * uses, so the three agree.
 */
#include "analyse/options.h"

#include "analyse/analysis.h"
#include "analyse/locate.h"
#include "audio/level.h"
#include "cli/tool_main.h"
#include "render/signal_names.h"
#include "units/figures.h"

#include <algorithm>
#include <charconv>

namespace sonivex::analyse {

namespace {

constexpr const char* ATTENUATION = "--attenuation";
constexpr const char* JSON = "--json";

// Built at the first call and kept for the program's life, so the reference stays valid.
// optionsFrom looks values up by the same constants, so the spelling accepted and the spelling
// looked up cannot differ.
const cli::Syntax& syntax()
{
    static const cli::Syntax s{.values = {render::signalOption(), {{ATTENUATION}}},
                               .flags = {JSON},
                               .operand = cli::Operand{"FILE.wav, the recording to analyse",
                                                       "one file is analysed at a time"}};
    return s;
}

std::string attenuationRange()
{
    return std::to_string(audio::LEVEL_POSITION_MIN) + " to " + std::to_string(audio::LEVEL_POSITION_MAX);
}

std::optional<int> attenuationOf(const std::string& text)
{
    // all_of is true of an empty text, hence the separate test. Digits only: "-5", "+5", " 5" and
    // "5.5" are refused here, before any conversion.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int db = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), db);
    // Too many digits for an int come back as an error, not as a wrapped value. So "80" and "007"
    // pass (as 80 and 7), while "81" and "99999999999" give nothing.
    if (error != std::errc() || end != text.data() + text.size() || db < audio::LEVEL_POSITION_MIN ||
        db > audio::LEVEL_POSITION_MAX)
        return std::nullopt;
    return db;
}

// The first bad value ends the work, the signal before the attenuation. given.operand must be set
// by the time this is called, as it is dereferenced untested.
std::variant<Options, std::string> optionsFrom(const cli::Scanned& given)
{
    Options o;
    const auto signal = render::signalGiven(given);
    if (const std::string* error = std::get_if<std::string>(&signal))
        return *error;
    o.signal = std::get<synth::Signal>(signal);
    // Left out, the option leaves attenuationDb empty, which is not the same as 0: that is a bar
    // position with a level of its own.
    if (const std::string* attenuation = given.value(ATTENUATION)) {
        o.attenuationDb = attenuationOf(*attenuation);
        if (!o.attenuationDb)
            return "--attenuation '" + *attenuation + "' is not a whole number of dB from " + attenuationRange();
    }
    o.json = given.flag(JSON);
    o.file = *given.operand;
    return o;
}

} // namespace

cli::Parsed<Options> parseOptions(const std::vector<std::string>& args)
{
    return cli::parse<Options>(args, syntax(), optionsFrom);
}

// Signal names, attenuation range, least length and search time are put in from the code's own
// values. The option names and the sample formats are written out by hand, so a change to syntax()
// or to parseFmt needs one here too.
std::string usageText()
{
    return "Usage: sonivex-analyse --signal NAME [--attenuation DB] [--json] FILE.wav\n"
           "\n"
           "Reads a mono or stereo recording of what Sonivex played, made anywhere (a\n"
           "digital recorder on an S/PDIF output, another computer's input), finds where\n"
           "in the signal it starts, and tells whether every sample arrived unchanged,\n"
           "and if not, what became of it: the program's own path check, on a file.\n"
           "Then the signal's figures: drift, latency, level, THD, THD+N, IMD, the\n"
           "response, rise time, the null residual, each with its convention named.\n"
           "\n"
           "  --signal NAME      the signal played: " + render::allSignalNames() + "\n"
           "  --attenuation DB   the bar's position it was played at, " + attenuationRange() + " dB;\n"
           "                     without it the samples are compared at a volume of 1\n"
           "  --json             one JSON object instead of sentences\n"
           "  -h, --help         this text\n"
           "  --version          the version, on one line\n"
           "\n"
           "FILE.wav: PCM of 16, 24 or 32 bits, or 32-bit float, one or two channels (one\n"
           "is set beside the written left), any rate;\n"
           "at least " + units::withThousands(PROBE_FRAMES) +
           " frames of sound at 44,100 Hz (as long at another rate).\n"
           "Noise is looked for in its first " + std::to_string(NOISE_SEARCH_SECONDS / SECONDS_PER_MINUTE) +
           " minutes, a tone at every phase.\n"
           "\n"
           "Exit status: 0 with a verdict, 1 when the noise's start was not found in it,\n"
           "2 on bad arguments, a file that cannot be read, or a recording of silence or\n"
           "of another signal (its report is printed all the same); the reason goes to\n"
           "standard error as one line.\n";
}

std::string versionText()
{
    return cli::versionText(PROGRAM);
}

} // namespace sonivex::analyse
