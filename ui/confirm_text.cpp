#include "ui/confirm_text.h"

#include "ui/pcm_formats.h"

namespace sonivex::ui {

namespace {

// PipeWire runs its graph at the rate asked for; whether the device follows
// depends on the rates it takes (1.4's null sink keeps its own and converts
// in front of it), which only a playing stream shows.
std::string pipeWireEffect(std::uint32_t chosenRateHz, const audio::WaveFormatEx& stream)
{
    const std::string samples =
        chosenRateHz == stream.nSamplesPerSec
            ? "; a device that takes that rate gets the samples unchanged, one that does not gets them converted to "
              "its own rate."
            : ", and the server converts the " + hertzText(stream.nSamplesPerSec) + " samples to it.";
    return "OK: while the signal plays, PipeWire's graph will run at " + hertzText(chosenRateHz) + samples +
           "\nOther programs playing meanwhile may be resampled, and may hear a short break when the rate switches.";
}

} // namespace

std::string confirmText(const std::optional<audio::OutputPath>& path, std::uint32_t chosenRateHz,
                        const audio::WaveFormatEx& stream)
{
    if (!path)
        return "OK: on PipeWire, the graph will run at " + hertzText(chosenRateHz) +
               " while the signal plays; another server keeps its device's rate.";
    if (path->onPipeWire)
        return pipeWireEffect(chosenRateHz, stream);
    return "OK: PulseAudio takes no rate from a program; the device keeps the rate it is set up with.";
}

} // namespace sonivex::ui
