/*
 * Builds the list of offered formats from the tables of rates, sample sizes and channel counts,
 * puts a format into words, and finds a format's index in such a list.
 */
#include "ui/pcm_formats.h"

namespace sonivex::ui {

namespace {

constexpr std::uint16_t MONO = 1;

} // namespace

std::vector<audio::WaveFormatEx> offeredPcmFormats()
{
    // The nesting sets the order: 44,100 Hz, 16 Bit, Stereo lands at 3 * 4 + 1 * 2 + 1 = 15 of 0
    // to 19.
    std::vector<audio::WaveFormatEx> formats;
    for (std::uint32_t rate : OFFERED_RATES_HZ)
        for (std::uint16_t bits : OFFERED_BITS)
            for (std::uint16_t channels : OFFERED_CHANNELS)
                formats.push_back(pcmFormat(rate, bits, channels));
    return formats;
}

std::string attributesText(const audio::WaveFormatEx& f)
{
    // Any channel count but 1 reads as Stereo.
    return hertzText(f.nSamplesPerSec) + ", " + std::to_string(f.wBitsPerSample) + " Bit, " +
           (f.nChannels == MONO ? "Mono" : "Stereo");
}

bool sameFormat(const audio::WaveFormatEx& a, const audio::WaveFormatEx& b)
{
    // The derived fields count too: the right rate with another nBlockAlign is no match.
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample && a.cbSize == b.cbSize;
}

std::optional<std::size_t> findFormat(const std::vector<audio::WaveFormatEx>& formats,
                                      const audio::WaveFormatEx& wanted)
{
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (sameFormat(formats[i], wanted))
            return i;
    return std::nullopt;
}

} // namespace sonivex::ui
