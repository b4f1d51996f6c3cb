/*
 * Translates buffer sizes, volume and sample format into libpulse's terms, and the server's
 * requests into byte positions. The functions keep no state.
 */
#include "audio/pulse_mapping.h"

#include <algorithm>

namespace sonivex::audio {

namespace {
constexpr std::uint32_t CHANNEL_MASK = 0xFFFF;
constexpr double CHANNEL_FULL = 65535.0;
constexpr int RIGHT_SHIFT = 16;
constexpr std::uint16_t PCM16_BITS = 16;
constexpr std::uint16_t PCM16_BYTES = 2;
constexpr std::uint16_t STEREO = 2;
} // namespace

pa_buffer_attr requestedBufferAttr()
{
    pa_buffer_attr attr;
    // All bits set leaves the value to the server; fragsize matters only for recording.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = PULSE_TARGET_LENGTH;
    attr.prebuf = PULSE_PREBUFFER;
    attr.minreq = PULSE_MIN_REQUEST;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
}

bool isStandInSink(std::string_view sinkName)
{
    return sinkName == STAND_IN_SINK_NAME;
}

pa_cvolume streamVolume(std::uint32_t waveVolume)
{
    pa_cvolume cv;
    pa_cvolume_init(&cv);
    cv.channels = STEREO;
    // The low word is left, the high word right: 0x8000FFFF is full on the left and about half the
    // linear amplitude on the right.
    cv.values[0] = pa_sw_volume_from_linear((waveVolume & CHANNEL_MASK) / CHANNEL_FULL);
    cv.values[1] = pa_sw_volume_from_linear((waveVolume >> RIGHT_SHIFT) / CHANNEL_FULL);
    return cv;
}

std::optional<pa_sample_spec> pulseSampleFormat(const WaveFormatEx& format)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.wBitsPerSample != PCM16_BITS ||
        format.nChannels != STEREO || format.nBlockAlign != STEREO * PCM16_BYTES ||
        format.nAvgBytesPerSec != format.nSamplesPerSec * format.nBlockAlign)
        return std::nullopt;
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, format.nSamplesPerSec, STEREO};
    if (!pa_sample_spec_valid(&sampleFormat))
        return std::nullopt;
    return sampleFormat;
}

std::uint64_t readPositionAtRequest(std::uint64_t written, std::uint64_t requested, std::uint32_t targetLength)
{
    // The server asks for enough to stay targetLength ahead of its reading: 40000 written, 5000
    // requested and a target of 35280 give byte 9720.
    const std::uint64_t asked = written + requested;
    return asked > targetLength ? asked - targetLength : 0;
}

std::uint64_t doneLead(std::uint32_t minRequest, std::uint64_t largestReadStep)
{
    // The smaller bound wins: 1764 and 4000 give 1764, and no step yet gives 0.
    return std::min<std::uint64_t>(minRequest, largestReadStep);
}

} // namespace sonivex::audio
