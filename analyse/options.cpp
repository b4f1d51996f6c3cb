#include "analyse/options.h"

#include "analyse/analysis.h"
#include "analyse/locate.h"
#include "audio/level.h"
#include "pathcheck/figures.h"
#include "render/signal_names.h"

#include <algorithm>
#include <charconv>

namespace sonivex::analyse {

namespace {

struct Raw {
    std::optional<std::string> signal;
    std::optional<std::string> attenuation;
    std::optional<std::string> file;
    bool json = false;
};

std::optional<std::string>* valueSlotFor(Raw& raw, const std::string& option)
{
    if (option == "--signal")
        return &raw.signal;
    if (option == "--attenuation")
        return &raw.attenuation;
    return nullptr;
}

std::string attenuationRange()
{
    return std::to_string(audio::LEVEL_POSITION_MIN) + " to " + std::to_string(audio::LEVEL_POSITION_MAX);
}

std::optional<int> attenuationOf(const std::string& text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int db = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), db);
    if (error != std::errc() || end != text.data() + text.size() || db < audio::LEVEL_POSITION_MIN ||
        db > audio::LEVEL_POSITION_MAX)
        return std::nullopt;
    return db;
}

} // namespace

std::variant<Options, HelpRequested, VersionRequested, std::string> parseOptions(const std::vector<std::string>& args)
{
    const auto given = [&](auto isIt) { return std::find_if(args.begin(), args.end(), isIt) != args.end(); };
    if (given([](const std::string& a) { return a == "--help" || a == "-h"; }))
        return HelpRequested{};
    if (given([](const std::string& a) { return a == "--version"; }))
        return VersionRequested{};

    Raw raw;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        if (option == "--json") {
            if (raw.json)
                return option + " given twice";
            raw.json = true;
            continue;
        }
        if (option.rfind('-', 0) != 0) {
            if (raw.file)
                return "unexpected argument '" + option + "': one file is analysed at a time";
            raw.file = option;
            continue;
        }
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        std::optional<std::string>* slot = valueSlotFor(raw, option);
        if (slot == nullptr)
            return "unknown option '" + option + "'";
        if (slot->has_value())
            return option + " given twice";
        if (inlineValue) {
            *slot = *inlineValue;
        } else {
            if (i + 1 >= args.size())
                return option + " needs a value";
            *slot = args[++i];
        }
    }

    if (!raw.signal)
        return "missing --signal NAME (one of " + render::allSignalNames() + ")";
    if (!raw.file)
        return std::string("missing FILE.wav, the recording to analyse");

    Options o;
    const std::optional<synth::Signal> signal = render::signalFromName(*raw.signal);
    if (!signal)
        return "unknown signal '" + *raw.signal + "'; valid: " + render::allSignalNames();
    o.signal = *signal;
    if (raw.attenuation) {
        o.attenuationDb = attenuationOf(*raw.attenuation);
        if (!o.attenuationDb)
            return "--attenuation '" + *raw.attenuation + "' is not a whole number of dB from " + attenuationRange();
    }
    o.json = raw.json;
    o.file = *raw.file;
    return o;
}

std::string usageText()
{
    return "Usage: sonivex-analyse --signal NAME [--attenuation DB] [--json] FILE.wav\n"
           "\n"
           "Reads a stereo recording of what Sonivex played, made anywhere (a digital\n"
           "recorder on an S/PDIF output, another computer's input), finds where in the\n"
           "signal it starts, and tells whether every sample arrived unchanged, and if\n"
           "not, what became of it: the program's own path check, on a file.\n"
           "\n"
           "  --signal NAME      the signal played: " + render::allSignalNames() + "\n"
           "  --attenuation DB   the bar's position it was played at, " + attenuationRange() + " dB;\n"
           "                     without it the samples are compared at a volume of 1\n"
           "  --json             one JSON object instead of sentences\n"
           "  -h, --help         this text\n"
           "  --version          the version, on one line\n"
           "\n"
           "FILE.wav: PCM of 16, 24 or 32 bits, or 32-bit float, two channels, any rate;\n"
           "at least " + pathcheck::withThousands(PROBE_FRAMES) +
           " frames of sound at 44,100 Hz (as long at another rate).\n"
           "Noise is looked for in its first " + std::to_string(NOISE_SEARCH_SECONDS / SECONDS_PER_MINUTE) +
           " minutes, a tone at every phase.\n"
           "\n"
           "Exit status: 0 with a verdict, 1 when the recording's start was not found\n"
           "in the signal, 2 on bad arguments or a file that cannot be read; the reason\n"
           "goes to standard error as one line.\n";
}

std::string versionText()
{
    return "sonivex-analyse " SONIVEX_VERSION "\n";
}

} // namespace sonivex::analyse
