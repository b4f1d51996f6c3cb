// Pure translations between the wave layer's values and PulseAudio's.
#pragma once

#include "audio/wave.h"
#include "synth/stereo.h"

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sonivex::audio {

// The buffer the stream asks the server for, in bytes. A tlength of two
// buffers and a bit keeps the output gapless while a refill is under way;
// a prebuf of one buffer lets playback start as soon as the first is written.
// A minreq of half a buffer: one whole buffer halves the server's requests
// but makes every signal change heard about 50 ms later (docs/design.md).
inline constexpr std::uint32_t PULSE_TARGET_LENGTH = 36'864;
inline constexpr std::uint32_t PULSE_MIN_REQUEST = 8'192;
inline constexpr std::uint32_t PULSE_PREBUFFER = 16'384;
pa_buffer_attr requestedBufferAttr();

// The stand-in sink the server creates when it has no real output.
inline constexpr std::string_view STAND_IN_SINK_NAME = "auto_null";
bool isStandInSink(std::string_view sinkName);

// A wave volume (left in the low 16 bits, right in the high 16, 0..0xFFFF
// each as linear amplitude) as a two-channel stream volume.
pa_cvolume streamVolume(std::uint32_t waveVolume);
// A two-channel volume as the linear gain per channel the server applies
// (pa_sw_volume_to_linear).
synth::ChannelGains linearGains(const pa_cvolume& volume);
// The gain per channel the stream plays at for a wave volume: the one
// mapping from the bar to the samples, for the path check in the program
// and for sonivex-analyse.
synth::ChannelGains streamGains(std::uint32_t waveVolume);

// The server's sample format for a playable wave format (isPlayableFormat).
pa_sample_spec pulseSampleFormat(const WaveFormatEx& format);

// How far the server has read into the stream, from what a playback stream
// knows at a data request: the server keeps asking until `targetLength`
// bytes are buffered, so everything asked for beyond that has been read.
std::uint64_t readPositionAtRequest(std::uint64_t written, std::uint64_t requested,
                                    std::uint32_t targetLength);

// How long before the server reads a header's last byte it is handed back.
// Servers read in steps (a null sink one whole period at a time); handing a
// header back only once read could leave its refill less than one step of
// time, so it goes back up to one step early, never more than the minimum
// request. Its data is already with the server, so its buffer is free.
std::uint64_t doneLead(std::uint32_t minRequest, std::uint64_t largestReadStep);

// libpulse's name for a sample format ("s16le", "float32le"), or empty for
// one this libpulse does not know: a newer server may report such a format.
std::string sampleFormatName(pa_sample_format_t format);

// A device's volume in percent of full: its loudest channel, rounded.
std::uint32_t volumePercent(const pa_cvolume& volume);
// Whether every channel is exactly full, so the samples pass unscaled.
bool volumeIsFull(const pa_cvolume& volume);

// PipeWire's pulse server names itself "PulseAudio (on PipeWire 0.3.65)".
bool isPipeWireServer(std::string_view serverName);

} // namespace sonivex::audio
