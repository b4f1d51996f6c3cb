// What the sound server does with the stream's samples on their way to the
// device, as far as a client of the server can see it. Filled by a backend,
// put into words by the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // On PipeWire this is the sink's own format, which need not be the
    // graph's: a sink that does not take the graph's rate keeps its own, and
    // PipeWire converts in front of it (1.4.2's null sinks stay at 48 kHz).
    std::uint32_t deviceRateHz = 0;
    std::string deviceFormat;
    // True when these facts were seen while this program's stream played;
    // false when they describe the device a start would use, before it
    // plays: then the report is a prediction.
    bool playing = false;
    // The rate this program's stream asks the server to run the device at
    // while it plays (the rate confirmed in the format chooser); 0: none.
    // Only a PipeWire server takes such a request.
    std::uint32_t requestedRateHz = 0;
    // What PipeWire's graph was seen doing with the stream's rate. Its sinks
    // may declare the stream's rate while the graph runs at another, or
    // another rate while the graph runs at the stream's, and a client sees
    // the graph only in how the server reads a playing stream.
    enum class GraphRate {
        NotSeen,      // not on PipeWire, not playing, or too few reads yet
        StreamRate,   // the graph runs at the stream's rate
        OtherRate,    // the graph converts the stream's rate and back
    };
    GraphRate graphRate = GraphRate::NotSeen;
    // PulseAudio's resample method for the playing stream: empty when it
    // does not convert at all, "copy" when it only changes the sample format
    // (the rate stays), else the resampler it runs. PipeWire names one for
    // every stream, so there it says nothing and stays empty.
    std::string resampleMethod;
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

    // Where the samples go after the first sink, as PipeWire's own graph
    // shows it (links through virtual sinks, filters and loopbacks to the
    // device). Empty where the graph was not seen: then only the first sink
    // above is known.
    struct Route {
        // "Sonivex → Effects Sink → 3 filters → Built-in Audio, ALSA,
        // 48,000 Hz, S32LE".
        std::string line{};
        // A sentence for each hop and for how the route ends.
        std::vector<std::string> sentences{};
        // Whether any hop before the device's own sink changes the samples
        // (a volume, a filter, a resampler, other streams mixed in).
        bool changedBeforeTap = false;
        // The source that records the last place before the device: the
        // monitor of the device's own sink, by the server's name; empty
        // where the route reaches no device.
        std::string lastTapSource{};
        // What the device's own sink does after that monitor: every step a
        // known identity, or not (its volume, resampler, format, dither, a
        // codec, the network); nothing where it is not known.
        std::optional<bool> unchangedAfterTap{};
        std::string afterTap{};
        // Where the route ends, as a user reads it: the device, or the last
        // node the samples reach.
        std::string end{};
        // The route ends at the sink the stream plays to: the device facts
        // above are its end's own.
        bool endsAtFirstSink = false;
        // A sentence for each thing a hop does before the last tap that is
        // not known to keep the samples (on a route that reaches no device,
        // anywhere on it), naming the hop; and whether any of them only
        // cannot be judged, rather than being known to change them.
        std::vector<std::string> beforeTap{};
        bool unclearBeforeTap = false;
    };
    std::optional<Route> route;

    // Where libpulse shows that the sink is no device but passes the
    // samples on: a filter sink (device.class=filter) to its master
    // (device.master_device), a combine sink to its slaves (combine.slaves),
    // each followed to the sink at the end, by description. `to` is empty
    // where the sink names none. The sink's own monitor holds the samples
    // before it passes them on; `monitors` names, by the server's source
    // name, the monitor of each sink in `to` that the server shows.
    struct PassedOn {
        enum class Through { Filter, Combine };
        Through through = Through::Filter;
        std::vector<std::string> to{};
        std::vector<std::string> monitors{};
    };
    std::optional<PassedOn> passedOn;

    // Where libpulse shows what the sink itself does after its monitor, a
    // sentence: a Bluetooth codec (changes every sample), or the network
    // (what leaves the machine is not checked). The route, where the graph
    // shows one, says it instead.
    struct SinkStep {
        std::string sentence{};
        bool changesSamples = false;
    };
    std::optional<SinkStep> sinkStep;
};

} // namespace sonivex::audio
