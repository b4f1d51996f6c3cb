// sonivex-analyse: the path check's verdict for a recording made elsewhere.
// See --help.
#include "analyse/analysis.h"
#include "analyse/json_report.h"
#include "analyse/options.h"
#include "analyse/text_report.h"
#include "analyse/wav_file.h"
#include "render/signal_names.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_NOT_FOUND = 1;
constexpr int EXIT_BAD = 2;

int fail(const std::string& reason, int status)
{
    std::fprintf(stderr, "sonivex-analyse: %s\n", reason.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace sonivex::analyse;
    const auto parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (std::holds_alternative<HelpRequested>(parsed)) {
        std::fputs(usageText().c_str(), stdout);
        return EXIT_OK;
    }
    if (std::holds_alternative<VersionRequested>(parsed)) {
        std::fputs(versionText().c_str(), stdout);
        return EXIT_OK;
    }
    if (const std::string* error = std::get_if<std::string>(&parsed))
        return fail(*error + " (see --help)", EXIT_BAD);
    const Options& o = std::get<Options>(parsed);

    const auto read = readWavFile(o.file);
    if (const std::string* error = std::get_if<std::string>(&read))
        return fail(*error, EXIT_BAD);
    const WavRecording& recording = std::get<WavRecording>(read);

    const auto analysed = analyse(recording, o.signal, streamVolumeFor(o.attenuationDb));
    if (const std::string* error = std::get_if<std::string>(&analysed))
        return fail(o.file + ": " + *error, EXIT_BAD);
    if (const NotFound* notFound = std::get_if<NotFound>(&analysed))
        return fail(o.file + ": " + notFoundText(*notFound), EXIT_NOT_FOUND);
    const Analysis& analysis = std::get<Analysis>(analysed);

    const std::string report = o.json ? jsonReport(sonivex::render::nameOf(o.signal), recording, analysis) + "\n"
                                      : textReport(o.signal, recording, analysis);
    std::fputs(report.c_str(), stdout);
    return EXIT_OK;
}
