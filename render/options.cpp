/*
 * Turns the argument list into Options or a single line of error text. A first pass gathers each
 * option's text in Raw without judging it; then missing options are reported, and the values are
 * converted in a fixed order: signal, format, duration, output path. The first problem found ends
 * the parse. The help text draws the signal names and the WAV limit from the same sources as the
 * checks.
 */
#include "render/options.h"

#include "render/duration.h"
#include "render/signal_names.h"
#include "render/wav_header.h"

#include <algorithm>
#include <cinttypes>
#include <optional>

namespace sonivex::render {

namespace {

// An absent option is an empty optional, whereas "--seconds=" stores an empty string, so the two
// get different messages.
struct Raw {
    std::optional<std::string> signal;
    std::optional<std::string> seconds;
    std::optional<std::string> format;
    std::optional<std::string> output;
};

// The pointer leads into raw and is valid only as long as raw is. Both spellings of the output
// option share one slot, so using the two together counts as giving it twice.
std::optional<std::string>* slotFor(Raw& raw, const std::string& option)
{
    if (option == "--signal")
        return &raw.signal;
    if (option == "--seconds")
        return &raw.seconds;
    if (option == "--format")
        return &raw.format;
    if (option == "-o" || option == "--output")
        return &raw.output;
    return nullptr;
}

std::string maxWavSeconds()
{
    // Integer division rounds down, so the limit shown is never above the real one. As an example,
    // 100,000 frames at 44,100 Hz give 226 hundredths, printed as "2.26".
    const std::uint64_t hundredths = MAX_WAV_FRAMES * 100 / synth::SAMPLE_RATE_HZ;
    std::string text = std::to_string(hundredths / 100) + ".";
    const std::uint64_t rest = hundredths % 100;
    // The added zero keeps 205 hundredths from reading "2.5" instead of "2.05".
    return text + (rest < 10 ? "0" : "") + std::to_string(rest);
}

} // namespace

std::variant<Options, HelpRequested, VersionRequested, std::string> parseOptions(const std::vector<std::string>& args)
{
    const auto given = [&](auto isIt) { return std::find_if(args.begin(), args.end(), isIt) != args.end(); };
    // Looks at every argument before any is parsed, so a help request is found even after a faulty
    // option or in the place of a value.
    if (given([](const std::string& a) { return a == "--help" || a == "-h"; }))
        return HelpRequested{};
    if (given([](const std::string& a) { return a == "--version"; }))
        return VersionRequested{};

    Raw raw;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Only long options are split, and at the first equals sign: "--output=a=b" gives the
        // value "a=b", while "-o=x" stays whole and is reported as unknown. The value has to be
        // copied out before resize cuts it off.
        if (const std::size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        std::optional<std::string>* slot = slotFor(raw, option);
        // A lone "-" is the name for standard output, so outside a value it is called an
        // unexpected argument, not an unknown option.
        if (slot == nullptr)
            return option.rfind('-', 0) == 0 && option != "-" ? "unknown option '" + option + "'"
                                                              : "unexpected argument '" + option + "'";
        if (slot->has_value())
            return option + " given twice";
        if (inlineValue) {
            *slot = *inlineValue;
        } else {
            // The next argument is taken whatever it starts with. That lets "-o -" work and lets
            // "--seconds -5" reach the message about positive values.
            if (i + 1 >= args.size())
                return option + " needs a value";
            *slot = args[++i];
        }
    }

    // All three required options are checked before any value is converted, since the code below
    // dereferences them.
    if (!raw.signal)
        return "missing --signal NAME (one of " + allSignalNames() + ")";
    if (!raw.seconds)
        return std::string("missing --seconds S");
    if (!raw.output)
        return std::string("missing -o PATH (- for standard output)");

    Options o;
    const std::optional<synth::Signal> signal = signalFromName(*raw.signal);
    if (!signal)
        return "unknown signal '" + *raw.signal + "'; valid: " + allSignalNames();
    o.signal = *signal;

    if (raw.format && *raw.format != "wav" && *raw.format != "raw")
        return "unknown format '" + *raw.format + "'; valid: wav, raw";
    o.format = raw.format && *raw.format == "raw" ? Format::Raw : Format::Wav;

    const auto frames = framesForSeconds(*raw.seconds);
    if (const std::string* error = std::get_if<std::string>(&frames))
        return *error;
    o.frames = std::get<std::uint64_t>(frames);
    // Applies to WAV alone, whose header holds 32-bit sizes; the message points to raw as the way
    // to write more.
    if (o.format == Format::Wav && o.frames > MAX_WAV_FRAMES)
        return "--seconds " + *raw.seconds + " is too long for a WAV file (at most " + maxWavSeconds()
            + " s); use --format raw";

    // An empty path can arrive through "--output=" or an empty argument.
    if (raw.output->empty())
        return std::string("-o needs a path");
    o.output = *raw.output;
    return o;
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
    // The literals are joined at compile time, so SONIVEX_VERSION must be defined as a string
    // literal.
    return "sonivex-render " SONIVEX_VERSION "\n";
}

} // namespace sonivex::render
