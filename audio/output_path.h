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
    // server does not say.
    std::uint32_t deviceRateHz = 0;
    std::string deviceFormat;
    // The server was seen resampling on the way although the device declares
    // the stream's rate (a PipeWire graph running at another rate).
    bool graphResamples = false;
    // The device's own volume, in percent of full, and its mute.
    std::uint32_t deviceVolumePercent = 100;
    bool deviceMuted = false;
    // For a playing stream: how often the server ran out of data since the
    // stream was opened.
    std::uint32_t underruns = 0;
};

} // namespace sonivex::audio
