/*
 * Turns the command line into a checked Options value and supplies the help and version texts. The
 * arguments are scanned against one fixed syntax, and what the scan yields goes to optionsFrom,
 * which either fills every field or returns the reason for the first value it refuses. The WAV
 * length limit quoted in the help and in the error comes from the same function, so the two texts
 * agree.
 */
#include "render/options.h"

#include "cli/tool_main.h"
#include "render/duration.h"
#include "render/signal_names.h"
#include "render/wav_header.h"

namespace sonivex::render {

namespace {

constexpr const char* SECONDS = "--seconds";
constexpr const char* FORMAT = "--format";
constexpr const char* OUTPUT = "-o";

// Built on the first call, because the text for --signal is assembled at run time from the signal
// table, and kept for the life of the program, so the returned reference stays valid.
const cli::Syntax& syntax()
{
    static const cli::Syntax s{.values = {signalOption(),
                                          {{SECONDS}, "--seconds S"},
                                          {{FORMAT}},
                                          {{OUTPUT, "--output"}, "-o PATH (- for standard output)"}}};
    return s;
}

// The longest WAV in seconds with two decimals, worked in whole hundredths so that it is cut and
// not rounded up: 1,073,741,814 frames give 2,434,788 hundredths, shown as "24347.88", and that
// value is itself accepted. The padding zero keeps a rest of 5 from reading as ".5".
std::string maxWavSeconds()
{
    const std::uint64_t hundredths = MAX_WAV_FRAMES * 100 / synth::SAMPLE_RATE_HZ;
    std::string text = std::to_string(hundredths / 100) + ".";
    const std::uint64_t rest = hundredths % 100;
    return text + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::variant<Options, std::string> optionsFrom(const cli::Scanned& given)
{
    Options o;
    const auto signal = signalGiven(given);
    if (const std::string* error = std::get_if<std::string>(&signal))
        return *error;
    o.signal = std::get<synth::Signal>(signal);

    // The format is optional, so a null pointer here means WAV. It is settled before the seconds
    // because the length limit depends on it.
    const std::string* format = given.value(FORMAT);
    if (format && *format != "wav" && *format != "raw")
        return "unknown format '" + *format + "'; valid: wav, raw";
    o.format = format && *format == "raw" ? Format::Raw : Format::Wav;

    // Dereferenced without a test, unlike the format: this relies on the scan having refused a
    // command line that lacks --seconds. The output path below relies on the same.
    const std::string& seconds = *given.value(SECONDS);
    const auto frames = framesForSeconds(seconds);
    if (const std::string* error = std::get_if<std::string>(&frames))
        return *error;
    o.frames = std::get<std::uint64_t>(frames);
    // Keeps the frame count within what wavHeader can express in 32 bits. A raw file has no size
    // field, so only the limits of framesForSeconds apply to it.
    if (o.format == Format::Wav && o.frames > MAX_WAV_FRAMES)
        return "--seconds " + seconds + " is too long for a WAV file (at most " + maxWavSeconds()
            + " s); use --format raw";

    o.output = *given.value(OUTPUT);
    if (o.output.empty())
        return std::string("-o needs a path");
    return o;
}

} // namespace

cli::Parsed<Options> parseOptions(const std::vector<std::string>& args)
{
    return cli::parse<Options>(args, syntax(), optionsFrom);
}

std::string usageText()
{
    return "Usage: sonivex-render --signal NAME --seconds S [--format wav|raw] -o PATH\n"
           "\n"
           "Writes S seconds of one Sonivex test signal exactly as the program plays it\n"
           "from a fresh start with that signal selected: tones from their selection's\n"
           "starting phases, noise from the generator's first state.\n"
           "\n"
           "  --signal NAME   " + allSignalNames() + "\n"
           "  --seconds S     a decimal number of seconds, more than 0 and at most 86400\n"
           "                  (24 h); floor(S * 44100) frames are written\n"
           "  --format F      wav (default): 44-byte PCM header, 44,100 Hz, 16-bit, stereo;\n"
           "                  at most " + maxWavSeconds() + " s, the limit of the format's 32-bit sizes\n"
           "                  raw: the frames alone, left then right, 16-bit little-endian\n"
           "  -o PATH         output file; - for standard output. A file is written aside\n"
           "                  and renamed into place when complete, so a failed run leaves\n"
           "                  nothing behind\n"
           "  -h, --help      this text\n"
           "  --version       the version, on one line\n"
           "\n"
           "Exit status: 0 on success, 2 on bad arguments or when the output cannot be\n"
           "written; the reason goes to standard error as one line.\n";
}

std::string versionText()
{
    return cli::versionText(PROGRAM);
}

} // namespace sonivex::render
