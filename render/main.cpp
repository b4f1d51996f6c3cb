// sonivex-render: writes a test signal to a WAV or raw file. See --help.
#include "cli/tool_main.h"
#include "render/options.h"
#include "render/output_file.h"
#include "render/render.h"
#include "render/wav_header.h"

#include <csignal>
#include <optional>

namespace {

using namespace sonivex::render;
using sonivex::cli::Failure;

std::optional<Failure> renderFile(const Options& o)
{
    auto opened = OutputFile::open(o.output);
    if (const std::string* error = std::get_if<std::string>(&opened))
        return Failure{*error};
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);

    if (o.format == Format::Wav) {
        const auto header = wavHeader(o.frames);
        if (!out.write(header.data(), header.size()))
            return Failure{out.error()};
    }
    const bool written = renderFrames(o.signal, o.frames,
                                      [&](const std::uint8_t* bytes, std::size_t n) { return out.write(bytes, n); });
    if (!written)
        return Failure{out.error()};
    if (std::string error = out.commit(); !error.empty())
        return Failure{std::move(error)};
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    // Past a file size limit, let the write fail and the usual clean-up run
    // instead of dying with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);
    return sonivex::cli::runTool<Options>({PROGRAM, parseOptions, usageText, versionText, renderFile}, argc, argv);
}
