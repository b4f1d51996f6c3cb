// sonivex-analyse: the path check's verdict and the figures for a recording
// made elsewhere.
// See --help.
#include "analyse/analysis.h"
#include "analyse/json_report.h"
#include "analyse/options.h"
#include "analyse/text_report.h"
#include "analyse/wav_file.h"
#include "cli/tool_main.h"
#include "measure/measurement_words.h"
#include "render/signal_names.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace sonivex::analyse;
using sonivex::cli::Failure;

// The recording's start was not found in the signal: no verdict.
constexpr int EXIT_NOT_FOUND = 1;
// Silence, or sound that does not hold the signal: the report is printed,
// and the status says that it holds no figures of the signal.
constexpr int EXIT_NO_SIGNAL = 2;

std::optional<Failure> analyseFile(const Options& o)
{
    const auto read = readWavFile(o.file);
    if (const std::string* error = std::get_if<std::string>(&read))
        return Failure{*error};
    const WavRecording& recording = std::get<WavRecording>(read);

    const auto analysed = analyse(recording, o.signal, streamVolumeFor(o.attenuationDb));
    if (const std::string* error = std::get_if<std::string>(&analysed))
        return Failure{o.file + ": " + *error};
    if (const NotFound* notFound = std::get_if<NotFound>(&analysed))
        return Failure{o.file + ": " + notFoundText(*notFound), EXIT_NOT_FOUND};
    const Analysis& analysis = std::get<Analysis>(analysed);

    const std::string report = o.json ? jsonReport(sonivex::render::nameOf(o.signal), recording, analysis) + "\n"
                                      : textReport(o.signal, recording, analysis);
    std::fputs(report.c_str(), stdout);
    if (heldNoSignal(analysis))
        return Failure{o.file + ": " + sonivex::measure::measurementWords(analysis.measurement), EXIT_NO_SIGNAL};
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    return sonivex::cli::runTool<Options>({PROGRAM, parseOptions, usageText, versionText, analyseFile}, argc, argv);
}
