// What the sound server does with the stream's samples on their way to the
// device, as far as a client of the server can see it. Filled by a backend,
// put into words by the window.
#pragma once

#include <cstdint>
#include <string>

namespace sonivex::audio {

struct OutputPath {
    // The server as it names itself, e.g. "pulseaudio" or
    // "PulseAudio (on PipeWire 0.3.65)"; onPipeWire tells the two apart.
    std::string server;
    bool onPipeWire = false;
    // The device the signal goes to, as a mixer names it.
    std::string device;
    // The server's stand-in when it has no real output: nothing is heard.
    bool standIn = false;
    // The rate and sample format the device runs at; 0 and empty when the
    // server does not say. The format by libpulse's name for it
    // (pa_sample_format_to_string: "s16le", "float32le", "s24-32be", "aLaw").
    std::uint32_t deviceRateHz = 0;
    std::string deviceFormat;
    // The server was seen resampling on the way although the device declares
    // the stream's rate (a PipeWire graph running at another rate).
    bool graphResamples = false;
    // The device's own volume, in percent of full, and its mute.
    std::uint32_t deviceVolumePercent = 100;
    bool deviceMuted = false;
    // Whether every channel of the device's volume is exactly full. The
    // percent is rounded (99.6 % reads 100) and is one figure for all
    // channels, so it alone cannot tell that the samples pass unscaled.
    bool deviceVolumeFull = true;
    // For a playing stream: how often the server ran out of data since the
    // stream was opened.
    std::uint32_t underruns = 0;
};

} // namespace sonivex::audio
