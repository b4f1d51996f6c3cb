// sonivex-render: writes a test signal to a WAV or raw file. See --help.
#include "render/options.h"
#include "render/output_file.h"
#include "render/render.h"
#include "render/wav_header.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_BAD = 2;

int fail(const std::string& reason)
{
    std::fprintf(stderr, "sonivex-render: %s\n", reason.c_str());
    return EXIT_BAD;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace sonivex::render;
    // Past a file size limit, let the write fail and the usual clean-up run
    // instead of dying with the file half written.
    std::signal(SIGXFSZ, SIG_IGN);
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
        return fail(*error + " (see --help)");
    const Options& o = std::get<Options>(parsed);

    auto opened = OutputFile::open(o.output);
    if (const std::string* error = std::get_if<std::string>(&opened))
        return fail(*error);
    OutputFile& out = *std::get<std::unique_ptr<OutputFile>>(opened);

    if (o.format == Format::Wav) {
        const auto header = wavHeader(o.frames);
        if (!out.write(header.data(), header.size()))
            return fail(out.error());
    }
    const bool written = renderFrames(o.signal, o.frames,
                                      [&](const std::uint8_t* bytes, std::size_t n) { return out.write(bytes, n); });
    if (!written)
        return fail(out.error());
    if (const std::string error = out.commit(); !error.empty())
        return fail(error);
    return EXIT_OK;
}
