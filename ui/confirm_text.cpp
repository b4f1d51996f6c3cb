#include "ui/confirm_text.h"

#include "ui/pcm_formats.h"

namespace sonivex::ui {

namespace {

std::string pipeWireEffect(std::uint32_t chosenRateHz, const audio::WaveFormatEx& stream)
{
    const std::string samples = chosenRateHz == stream.nSamplesPerSec
                                    ? ", so the samples reach it unchanged."
                                    : ", and the server converts the " + hzText(stream.nSamplesPerSec) + " samples to it.";
    return "OK: while the signal plays, the device will run at " + hzText(chosenRateHz) + samples +
           "\nOther programs playing meanwhile may be resampled, and may hear a short break when the rate switches.";
}

} // namespace

std::string confirmText(const std::optional<audio::OutputPath>& path, std::uint32_t chosenRateHz,
                        const audio::WaveFormatEx& stream)
{
    if (!path)
        return "OK: on PipeWire, the device will run at " + hzText(chosenRateHz) +
               " while the signal plays; another server keeps its device's rate.";
    if (path->onPipeWire)
        return pipeWireEffect(chosenRateHz, stream);
    return "OK: PulseAudio takes no rate from a program; the device keeps the rate it is set up with.";
}

} // namespace sonivex::ui
