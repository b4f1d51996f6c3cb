#include "ui/output_path_text.h"

#include "ui/pcm_formats.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace sonivex::ui {

namespace {

constexpr std::uint32_t FULL_VOLUME_PERCENT = 100;

// A device sample format by libpulse's name (without the byte order, which
// does not matter here) and how many bits of an integer sample it carries
// unchanged: a float32 has a 24-bit significand; A-law and µ-law keep 8 bits
// of a sample, so no sample size passes them unchanged.
struct SampleFormat {
    std::string_view name;
    bool hasByteOrder;
    std::string_view words;
    std::uint16_t exactBits;
};

constexpr SampleFormat SAMPLE_FORMATS[] = {
    {"u8", false, "8-bit unsigned", 8},
    {"alaw", false, "8-bit A-law", 0},
    {"ulaw", false, "8-bit \u00b5-law", 0},
    {"s16", true, "16-bit", 16},
    {"s24", true, "24-bit", 24},
    {"s24-32", true, "24-bit in 32-bit words", 24},
    {"s32", true, "32-bit", 32},
    {"float32", true, "32-bit float", 24},
};
constexpr std::string_view BYTE_ORDERS[] = {"le", "be", "ne", "re"};

std::optional<SampleFormat> findSampleFormat(const std::string& serverName)
{
    std::string name = serverName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const SampleFormat& f : SAMPLE_FORMATS) {
        if (name == f.name)
            return f;
        if (f.hasByteOrder && name.size() == f.name.size() + 2 && name.starts_with(f.name) &&
            std::find(std::begin(BYTE_ORDERS), std::end(BYTE_ORDERS), name.substr(f.name.size())) !=
                std::end(BYTE_ORDERS))
            return f;
    }
    return std::nullopt;
}

std::string hz(std::uint32_t rate)
{
    return withThousands(rate) + " Hz";
}

std::string bitsText(const audio::WaveFormatEx& stream)
{
    return std::to_string(stream.wBitsPerSample) + "-bit";
}

std::string rateAdvice(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    if (path.onPipeWire)
        return "To avoid it, allow " + hz(stream.nSamplesPerSec) +
               " in PipeWire's clock settings (default.clock.allowed-rates; see the README).";
    return "To avoid it, set default-sample-rate or alternate-sample-rate to " +
           std::to_string(stream.nSamplesPerSec) +
           " in PulseAudio's daemon.conf, or give the device that rate where it is set up.";
}

std::string formatAdvice(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    const std::string bits = bitsText(stream);
    if (path.onPipeWire)
        return "Have PipeWire run it with " + bits + " or wider samples (the device's audio.format in WirePlumber's "
               "settings).";
    return "Have PulseAudio run it with " + bits + " or wider samples (default-sample-format in daemon.conf, or the "
           "device's own format where it is set up).";
}

std::string deviceLine(const audio::OutputPath& path, const std::optional<SampleFormat>& format)
{
    const bool rateKnown = path.deviceRateHz != 0;
    const bool formatKnown = !path.deviceFormat.empty();
    const std::string formatWords =
        format ? std::string(format->words) + " (" + path.deviceFormat + ")" : path.deviceFormat;
    if (rateKnown && formatKnown)
        return "The server runs it at " + hz(path.deviceRateHz) + ", " + formatWords + ".";
    if (rateKnown)
        return "The server runs it at " + hz(path.deviceRateHz) + "; its sample format is not known.";
    if (formatKnown)
        return "The server runs it with " + formatWords + " samples; its rate is not known.";
    return "The rate and sample format the server runs it at are not known.";
}

// Each way the server changes the samples on the way, with what to do.
std::vector<std::string> changes(const audio::OutputPath& path, const audio::WaveFormatEx& stream,
                                 const std::optional<SampleFormat>& format)
{
    const std::string streamRate = hz(stream.nSamplesPerSec);
    std::vector<std::string> found;
    if (path.deviceMuted)
        found.push_back("The device is muted: nothing is heard. Unmute it in the sound settings.");
    if (path.deviceRateHz != 0 && path.deviceRateHz != stream.nSamplesPerSec) {
        found.push_back("The server converts " + streamRate + " to " + hz(path.deviceRateHz) + ". " +
                        rateAdvice(path, stream));
    } else if (path.graphResamples) {
        const std::string graph = path.onPipeWire ? "PipeWire's graph" : "the server's graph";
        const std::string how = path.deviceRateHz != 0
                                    ? "The server converts " + streamRate + " to the rate of " + graph +
                                          " and back, although the device declares " + streamRate + ". "
                                    : "The server converts " + streamRate + " to the rate of " + graph + ". ";
        found.push_back(how + rateAdvice(path, stream));
    }
    if (format && format->exactBits < stream.wBitsPerSample)
        found.push_back("The device takes " + std::string(format->words) + " samples (" + path.deviceFormat +
                        "), which cannot carry " + bitsText(stream) + " samples unchanged. " +
                        formatAdvice(path, stream));
    if (path.deviceVolumePercent != FULL_VOLUME_PERCENT)
        found.push_back("The device's own volume is at " + withThousands(path.deviceVolumePercent) +
                        " %, which scales every sample. Set it to 100 % in the sound settings.");
    else if (!path.deviceVolumeFull)
        found.push_back("The device's own volume is near but not exactly 100 % on every channel, which scales the "
                        "samples. Set it to 100 % in the sound settings.");
    return found;
}

} // namespace

std::string outputPathText(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    if (path.standIn) {
        const std::string where = path.device.empty() ? "the server's stand-in output"
                                                      : path.device + ", the server's stand-in output";
        return "The signal goes to " + where +
               " for when it has no sound device: nothing is heard.\nConnect a sound device or choose one in the "
               "sound settings.";
    }

    const std::optional<SampleFormat> format = findSampleFormat(path.deviceFormat);
    std::string text = "The signal goes to " +
                       (path.device.empty() ? std::string("a device the server does not name") : path.device) +
                       ".\n" + deviceLine(path, format) + "\n";

    const std::vector<std::string> found = changes(path, stream, format);
    if (!found.empty()) {
        text += "The samples do not reach it unchanged:";
        for (const std::string& change : found)
            text += "\n\u2022 " + change;
    } else if (path.deviceRateHz == 0 || !format) {
        text += "Whether the samples reach it unchanged is not known.";
    } else {
        text += "The " + hz(stream.nSamplesPerSec) + " " + bitsText(stream) +
                " samples reach it unchanged, apart from the attenuation this program sets.";
    }
    return text;
}

std::string playingOutputPathText(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    return outputPathText(path, stream) + "\nThe server ran out of data " + withThousands(path.underruns) +
           (path.underruns == 1 ? " time" : " times") + " since Test was pressed.";
}

} // namespace sonivex::ui
