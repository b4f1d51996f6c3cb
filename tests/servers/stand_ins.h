// Stand-in devices on the run's test server, built with the server's own
// code, and chains in front of them as users make them: PipeWire's ALSA
// sink on an ALSA file PCM over null (defined in an asoundrc in the
// server's HOME, so the file holds what the device got), PulseAudio's pipe
// sink with a reader copying its pipe to a file, null sinks
// carrying a headset's or a network sink's properties, modules such as a
// loopback. Network modules are never loaded: a network sink is a null sink
// with node.network set.
//
// Thread contract: the test's thread only; the commands run one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio::testing {

// How long the server may take to offer what it was told to build.
inline constexpr std::chrono::seconds STAND_IN_SETTLES_WITHIN{10};

// A stand-in device whose bytes land in a file.
struct StandInDevice {
    std::string name;
    // SPA's format name: S16LE, S24LE, S32LE (S24_3LE is silently ignored).
    std::string format;
    std::uint32_t rateHz = 0;
    // What the device got, raw.
    std::string file;
};

// What a case builds, removed again when it goes (modules in the reverse
// order of loading, then the nodes), with the test sink the default sink
// once more: the run's server serves the tests after it.
class StandIns {
public:
    explicit StandIns(std::string server);
    ~StandIns();
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // PipeWire's ALSA sink named `name`, described as "Stand-in"; nothing
    // where the server does not offer it in time.
    std::optional<StandInDevice> alsaSink(const std::string& name, const std::string& format, std::uint32_t rateHz);
    // PulseAudio's pipe sink named `name`, S16LE at 44.1 kHz, timed by the
    // system clock as a device runs (without it, it runs as fast as the
    // pipe is read), with a reader that copies the pipe to the file until
    // the stand-ins go; nothing where the server does not offer it in time.
    std::optional<StandInDevice> pipeSink(const std::string& name);
    // A null sink with `properties` (as sink_properties takes them); false
    // where it was not loaded or not offered in time.
    bool nullSink(const std::string& name, const std::string& properties);
    // pactl load-module `args`; false, with what pactl said in `said`,
    // where it refused.
    bool module(const std::string& args, std::string* said = nullptr);
    void setDefaultSink(const std::string& name);
    // Waits until the server offers the sink to play to.
    bool hasSink(const std::string& name) const;
    // The index of the sink input whose properties hold `needle`, once the
    // server lists one.
    std::optional<std::string> sinkInputWith(const std::string& needle) const;

    const std::string& server() const { return server_; }

private:
    std::string server_;
    std::string dir_;
    std::vector<std::string> modules_;
    std::vector<std::string> nodes_;
    std::vector<std::string> readers_;
};

// The samples the stand-in received, interleaved: S16LE's 16-bit values,
// or the 32 bits of each sample of a 4-byte format as they are; empty where
// it wrote nothing.
std::vector<std::int32_t> receivedSamples(const StandInDevice& device);

} // namespace sonivex::audio::testing
