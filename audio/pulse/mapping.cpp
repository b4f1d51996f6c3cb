/*
 * Turns wave volumes and formats into libpulse's structures, and server replies back into plain
 * numbers and names. The playback stream adds doneLead to readPositionAtRequest's result to decide
 * which headers go back. No function keeps state, so call order does not matter.
 */
#include "audio/pulse/mapping.h"

#include "audio/wave_contract.h"

#include <algorithm>
#include <cmath>

namespace sonivex::audio {

namespace {
constexpr std::uint32_t CHANNEL_MASK = 0xFFFF;
constexpr double CHANNEL_FULL = 65535.0;
constexpr int RIGHT_SHIFT = 16;
constexpr std::uint8_t STEREO = 2;
constexpr double PERCENT = 100.0;
static_assert(PLAYABLE_CHANNELS == STEREO && PLAYABLE_FRAME_BYTES == STEREO * sizeof(std::int16_t),
              "a playable frame is a PA_SAMPLE_S16LE stereo frame");
} // namespace

pa_buffer_attr requestedBufferAttr()
{
    pa_buffer_attr attr;
    // All ones leaves the limit to the server; fragsize below matters only to recording streams.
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
    // pa_cvolume_init leaves no channels, so the count must be set. 0xFFFF0000 gives a silent left
    // and a right at PA_VOLUME_NORM.
    cv.channels = STEREO;
    cv.values[0] = pa_sw_volume_from_linear((waveVolume & CHANNEL_MASK) / CHANNEL_FULL);
    cv.values[1] = pa_sw_volume_from_linear((waveVolume >> RIGHT_SHIFT) / CHANNEL_FULL);
    return cv;
}

synth::ChannelGains linearGains(const pa_cvolume& volume)
{
    // Reads both values without checking the channel count, so the volume must have two.
    return {pa_sw_volume_to_linear(volume.values[0]), pa_sw_volume_to_linear(volume.values[1])};
}

synth::ChannelGains streamGains(std::uint32_t waveVolume)
{
    return linearGains(streamVolume(waveVolume));
}

pa_sample_spec pulseSampleFormat(const WaveFormatEx& format)
{
    return pa_sample_spec{PA_SAMPLE_S16LE, format.nSamplesPerSec, STEREO};
}

std::uint64_t readPositionAtRequest(std::uint64_t written, std::uint64_t requested, std::uint32_t targetLength)
{
    const std::uint64_t asked = written + requested;
    // With 49152 written, 8192 requested and a target of 36864, the server has read 20480. While
    // the buffer first fills, the difference would wrap below zero, hence the 0.
    return asked > targetLength ? asked - targetLength : 0;
}

std::uint64_t doneLead(std::uint32_t minRequest, std::uint64_t largestReadStep)
{
    return std::min<std::uint64_t>(minRequest, largestReadStep);
}

std::string sampleFormatName(pa_sample_format_t format)
{
    const char* name = pa_sample_format_to_string(format);
    // A std::string must not be built from null.
    return name != nullptr ? name : std::string();
}

std::uint32_t volumePercent(const pa_cvolume& volume)
{
    // Can exceed 100, since PulseAudio allows volumes above PA_VOLUME_NORM.
    return static_cast<std::uint32_t>(std::lround(PERCENT * pa_cvolume_max(&volume) / PA_VOLUME_NORM));
}

bool volumeIsFull(const pa_cvolume& volume)
{
    return volume.channels > 0 && pa_cvolume_channels_equal_to(&volume, PA_VOLUME_NORM) != 0;
}

bool isPipeWireServer(std::string_view serverName)
{
    return serverName.find("PipeWire") != std::string_view::npos;
}

} // namespace sonivex::audio
