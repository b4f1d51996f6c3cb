#include "ui/output_path_text.h"

#include "ui/pcm_formats.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sonivex::ui {

namespace {

constexpr std::uint32_t FULL_VOLUME_PERCENT = 100;

// PulseAudio's name for a resampler that only changes the sample format.
constexpr std::string_view FORMAT_ONLY_RESAMPLER = "copy";

// A device sample format by libpulse's name (without the byte order, which
// does not matter here), the size of its samples and how many bits of an
// integer sample it carries unchanged: a float32 has a 24-bit significand;
// A-law and µ-law keep 8 bits of a sample, so no sample size passes them
// unchanged.
struct SampleFormat {
    std::string_view name;
    bool hasByteOrder;
    std::string_view words;
    std::uint16_t bits;
    std::uint16_t exactBits;
};

constexpr SampleFormat SAMPLE_FORMATS[] = {
    {"u8", false, "8-bit unsigned", 8, 8},
    {"alaw", false, "8-bit A-law", 8, 0},
    {"ulaw", false, "8-bit \u00b5-law", 8, 0},
    {"s16", true, "16-bit", 16, 16},
    {"s24", true, "24-bit", 24, 24},
    {"s24-32", true, "24-bit in 32-bit words", 32, 24},
    {"s32", true, "32-bit", 32, 32},
    {"float32", true, "32-bit float", 32, 24},
};
constexpr std::string_view BYTE_ORDERS[] = {"le", "be", "ne", "re"};

std::optional<SampleFormat> findSampleFormat(const std::string& serverName)
{
    std::string name = serverName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const SampleFormat& f : SAMPLE_FORMATS) {
        if (name == f.name)
            return f;
        if (f.hasByteOrder && name.size() == f.name.size() + 2 && name.starts_with(f.name) &&
            std::find(std::begin(BYTE_ORDERS), std::end(BYTE_ORDERS), name.substr(f.name.size())) !=
                std::end(BYTE_ORDERS))
            return f;
    }
    return std::nullopt;
}

std::string bitsText(const audio::WaveFormatEx& stream)
{
    return std::to_string(stream.wBitsPerSample) + "-bit";
}

// PulseAudio takes no rate from a stream: only its own settings make it run
// the device at the stream's rate.
std::string pulseRateAdvice(const audio::WaveFormatEx& stream)
{
    return "To avoid it, set default-sample-rate or alternate-sample-rate to " +
           std::to_string(stream.nSamplesPerSec) +
           " in PulseAudio's daemon.conf, or give the device that rate where it is set up.";
}

// PipeWire runs its graph at the rate this program's stream asks for, and at
// any rate its clock settings allow when the first stream starts.
std::string pipeWireRateAdvice(const audio::WaveFormatEx& stream)
{
    const std::string rate = hertzText(stream.nSamplesPerSec);
    return "To avoid it, choose " + rate + " in the format dialog and click OK; to make it the rule for every "
           "program, allow " + rate + " in PipeWire's clock settings (default.clock.allowed-rates; see the README).";
}

std::string formatAdvice(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    const std::string bits = bitsText(stream);
    if (path.onPipeWire)
        return "Have PipeWire run it with " + bits + " or wider samples (the device's audio.format in WirePlumber's "
               "settings).";
    return "Have PulseAudio run it with " + bits + " or wider samples (default-sample-format in daemon.conf, or the "
           "device's own format where it is set up).";
}

std::string deviceLine(const audio::OutputPath& path, const std::optional<SampleFormat>& format)
{
    const bool rateKnown = path.deviceRateHz != 0;
    const bool formatKnown = !path.deviceFormat.empty();
    const std::string formatWords =
        format ? std::string(format->words) + " (" + path.deviceFormat + ")" : path.deviceFormat;
    if (rateKnown && formatKnown)
        return "The server runs it at " + hertzText(path.deviceRateHz) + ", " + formatWords + ".";
    if (rateKnown)
        return "The server runs it at " + hertzText(path.deviceRateHz) + "; its sample format is not known.";
    if (formatKnown)
        return "The server runs it with " + formatWords + " samples; its rate is not known.";
    return "The rate and sample format the server runs it at are not known.";
}

// What the server does, or would do, with the stream's rate.
struct RateFinding {
    enum class Kind {
        Kept,      // the samples keep their rate
        Changed,   // `words` says how they change
        NotKnown,  // nothing tells the device's rate
        Open,      // known only later: `words` says why, with any advice
    };
    Kind kind;
    std::string words;
};

// Whether the sink the stream plays to is where the route ends. Where its
// monitor carries the sound on, that monitor is taken before the sink's own
// volume, resampler and format conversion: those never reach the device,
// and the route's hops say what does.
bool firstSinkIsTheDevice(const audio::OutputPath& path)
{
    return !path.route || path.route->endsAtFirstSink;
}

RateFinding pipeWirePlayingRate(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    using Graph = audio::OutputPath::GraphRate;
    const std::string streamRate = hertzText(stream.nSamplesPerSec);
    // Past a sink whose monitor carries the sound on, only the graph's rate
    // counts: the route's hops say what the device does.
    const bool sinkCounts = firstSinkIsTheDevice(path);
    const bool deviceAtStreamRate = !sinkCounts || path.deviceRateHz == stream.nSamplesPerSec;
    // No advice to ask for the stream's rate where it is asked for already,
    // or where the graph runs at it.
    const bool advise = path.requestedRateHz != stream.nSamplesPerSec && path.graphRate != Graph::StreamRate;
    const auto converts = [&](std::string how) {
        if (advise) {
            how += ' ';
            how += pipeWireRateAdvice(stream);
        }
        return RateFinding{RateFinding::Kind::Changed, std::move(how)};
    };
    if (path.deviceRateHz != 0 && !deviceAtStreamRate) {
        const std::string how = "The server converts " + streamRate + " to " + hertzText(path.deviceRateHz);
        // The graph follows the stream, the device does not: PipeWire
        // converts in front of the device.
        if (path.graphRate == Graph::StreamRate)
            return converts(how + " for the device, although PipeWire's graph runs at " + streamRate + ".");
        return converts(how + ".");
    }
    if (path.graphRate == Graph::OtherRate)
        return converts(deviceAtStreamRate && sinkCounts ? "The server converts " + streamRate +
                                                 " to the rate of PipeWire's graph and back, although the device "
                                                 "declares " + streamRate + "."
                                           : "The server converts " + streamRate + " to the rate of PipeWire's graph.");
    if (path.deviceRateHz == 0 && sinkCounts)
        return {RateFinding::Kind::NotKnown, {}};
    if (path.graphRate == Graph::NotSeen)
        return {RateFinding::Kind::Open, "Whether PipeWire's graph converts " + streamRate +
                                             " is not known yet: the server has read too little of the signal."};
    return {RateFinding::Kind::Kept, {}};
}

// Before the signal plays, the rate the device declares does not tell the
// rate PipeWire's graph will run at: that depends on its clock settings,
// which a client cannot see, unless this program's stream asks for a rate.
// Nor does a rate asked for tell the device's: a device that does not take
// it stays at its own, and PipeWire converts in front of it.
RateFinding pipeWirePredictedRate(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    const std::string streamRate = hertzText(stream.nSamplesPerSec);
    if (path.requestedRateHz == stream.nSamplesPerSec) {
        if (path.deviceRateHz == stream.nSamplesPerSec)
            return {RateFinding::Kind::Kept, {}};
        return {RateFinding::Kind::Open, "Whether the device will run at " + streamRate +
                                             " too cannot be told before the signal plays: where it does not, the "
                                             "server converts " + streamRate + " to the device's rate."};
    }
    if (path.requestedRateHz != 0)
        return {RateFinding::Kind::Changed, "The server would convert " + streamRate + " to " +
                                                hertzText(path.requestedRateHz) + ". To avoid it, choose " + streamRate +
                                                " in the format dialog and click OK."};
    if (path.deviceRateHz == 0)
        return {RateFinding::Kind::NotKnown, {}};
    const std::string unknown =
        path.deviceRateHz != stream.nSamplesPerSec
            ? "Whether the server will convert " + streamRate + " to " + hertzText(path.deviceRateHz) +
                  " cannot be told before the signal plays: it will unless " + streamRate +
                  " is allowed in PipeWire's clock settings."
            : "Whether PipeWire's graph will run at the " + streamRate +
                  " the device declares cannot be told before the signal plays.";
    // What OK in the chooser would do is said beside this (confirmText).
    return {RateFinding::Kind::Open, unknown};
}

RateFinding pulseRate(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    const std::string streamRate = hertzText(stream.nSamplesPerSec);
    const bool formatOnly = path.playing && path.resampleMethod == FORMAT_ONLY_RESAMPLER;
    if (path.deviceRateHz != 0 && path.deviceRateHz != stream.nSamplesPerSec && !formatOnly)
        return {RateFinding::Kind::Changed, (path.playing ? "The server converts " : "The server would convert ") +
                                                streamRate + " to " + hertzText(path.deviceRateHz) + ". " +
                                                pulseRateAdvice(stream)};
    if (path.playing && !path.resampleMethod.empty() && !formatOnly) {
        const std::string runs =
            "The server runs its resampler (" + path.resampleMethod + ") on the " + streamRate + " samples";
        if (path.deviceRateHz == 0)
            return {RateFinding::Kind::Changed, runs + ". " + pulseRateAdvice(stream)};
        return {RateFinding::Kind::Changed, runs + " although the device runs at " + streamRate + "."};
    }
    if (path.deviceRateHz == 0)
        return {RateFinding::Kind::NotKnown, {}};
    return {RateFinding::Kind::Kept, {}};
}

RateFinding rateFinding(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    if (!path.onPipeWire)
        return pulseRate(path, stream);
    return path.playing ? pipeWirePlayingRate(path, stream) : pipeWirePredictedRate(path, stream);
}

// Where the route's device judged its own volume (hardware or software,
// carried by its monitor or not), its judgement stands instead of the
// volume libpulse shows.
bool routeJudgesDeviceVolume(const audio::OutputPath& path)
{
    return path.route && path.route->endsAtFirstSink && !path.route->lastTapSource.empty();
}

// Each way the server changes the samples on the way, with what to do.
std::vector<std::string> changes(const audio::OutputPath& path, const audio::WaveFormatEx& stream,
                                 const std::optional<SampleFormat>& format, const RateFinding& rate)
{
    std::vector<std::string> found;
    if (path.deviceMuted)
        found.push_back("The device is muted: nothing is heard. Unmute it in the sound settings.");
    if (rate.kind == RateFinding::Kind::Changed)
        found.push_back(rate.words);
    if (format && format->exactBits < stream.wBitsPerSample && firstSinkIsTheDevice(path))
        found.push_back("The device takes " + std::string(format->words) + " samples (" + path.deviceFormat +
                        "), which cannot carry " + bitsText(stream) + " samples unchanged. " +
                        formatAdvice(path, stream));
    if (!routeJudgesDeviceVolume(path) && firstSinkIsTheDevice(path)) {
        if (path.deviceVolumePercent != FULL_VOLUME_PERCENT)
            found.push_back("The device's own volume is at " + withThousands(path.deviceVolumePercent) +
                            " %, which scales every sample. Set it to 100 % in the sound settings.");
        else if (!path.deviceVolumeFull)
            found.push_back("The device's own volume is near but not exactly 100 % on every channel, which scales "
                            "the samples. Set it to 100 % in the sound settings.");
    }
    if (path.route) {
        const audio::OutputPath::Route& route = *path.route;
        if (route.changedBeforeTap)
            found.insert(found.end(), route.beforeTap.begin(), route.beforeTap.end());
        if (route.unchangedAfterTap == false)
            found.push_back(route.afterTap);
    } else if (path.sinkStep && path.sinkStep->changesSamples) {
        found.push_back(path.sinkStep->sentence);
    }
    return found;
}

// What libpulse shows of a sink that passes its samples on.
std::string passedOnText(const audio::OutputPath& path, const audio::OutputPath::PassedOn& on)
{
    const std::string sink = path.device.empty() ? std::string("The sink") : path.device;
    const std::string to = on.to.empty() ? std::string("another device") : units::namesText(on.to);
    if (on.through == audio::OutputPath::PassedOn::Through::Combine)
        return sink + " combines devices: it passes the samples on to " + to +
               ", each through a stream of its own, which the server may resample to keep the devices in step.";
    return sink + " is a filter: it passes the samples on to " + to +
           " after processing them in a way the server does not show.";
}

// Whether the route, or what libpulse shows past the sink, leaves open
// whether the samples arrive unchanged, and why, where the way's own lines
// do not say it already.
struct OpenOnTheWay {
    bool open = false;
    std::vector<std::string> why;
};

OpenOnTheWay openOnTheWay(const audio::OutputPath& path)
{
    if (!path.route) {
        if (path.sinkStep && !path.sinkStep->changesSamples)
            return {true, {path.sinkStep->sentence}};
        return {path.passedOn.has_value(), {}};
    }
    const audio::OutputPath::Route& route = *path.route;
    OpenOnTheWay found;
    if (route.unclearBeforeTap)
        found.why.insert(found.why.end(), route.beforeTap.begin(), route.beforeTap.end());
    if (!route.unchangedAfterTap) {
        if (!route.lastTapSource.empty())
            found.why.push_back(route.afterTap);
        else if (!route.end.empty() && !route.endsAtFirstSink)
            found.why.push_back("The route ends at " + route.end + ", which is no device the graph shows.");
    }
    found.open = !found.why.empty() || (!route.unchangedAfterTap && !route.endsAtFirstSink);
    return found;
}

// What "it" is in the verdict: the sink the signal goes to, unless the
// route or the sink's own facts show that it passes the samples on.
std::string destination(const audio::OutputPath& path)
{
    if (path.route) {
        if (path.route->endsAtFirstSink)
            return "it";
        return path.route->lastTapSource.empty() ? "the device" : path.route->end;
    }
    if (path.passedOn) {
        const std::vector<std::string>& to = path.passedOn->to;
        return to.size() == 1 ? to.front() : to.empty() ? std::string("the device") : std::string("the devices");
    }
    return "it";
}

// The route in a line and a sentence a hop, or what libpulse shows past the
// sink; empty for neither. Each line ends in '\n'.
std::string wayText(const audio::OutputPath& path)
{
    if (!path.route)
        return path.passedOn ? passedOnText(path, *path.passedOn) + "\n" : std::string();
    const audio::OutputPath::Route& route = *path.route;
    if (route.end.empty())
        return route.line + "\n";
    std::string text = "Route: " + route.line + "\n";
    for (const std::string& sentence : route.sentences)
        text += sentence + "\n";
    // A change after the tap is said as one; what is not known, as such.
    if (!route.afterTap.empty() && route.unchangedAfterTap == true)
        text += route.afterTap + "\n";
    return text;
}

// The samples arrive unchanged: said with any widening of their format on
// the way, which keeps every value.
std::string unchangedText(const audio::OutputPath& path, const audio::WaveFormatEx& stream,
                          const SampleFormat& format)
{
    const std::string samples = hertzText(stream.nSamplesPerSec) + " " + bitsText(stream) + " samples";
    const std::string where = destination(path);
    std::string text = path.playing ? "The " + samples + " reach " + where + " unchanged"
                                    : "When the signal plays, the " + samples + " would reach " + where + " unchanged";
    text += ", apart from the attenuation this program sets.";
    if (format.bits > stream.wBitsPerSample)
        text += std::string(path.playing ? "\nThe server widens" : "\nThe server would widen") + " the " +
                bitsText(stream) + " samples to " + std::string(format.words) + ", which leaves every value unchanged.";
    return text;
}

} // namespace

std::string outputPathText(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    if (path.standIn) {
        const std::string where = path.device.empty() ? "the server's stand-in output"
                                                      : path.device + ", the server's stand-in output";
        return "The signal goes to " + where +
               " for when it has no sound device: nothing is heard.\nConnect a sound device or choose one in the "
               "sound settings.";
    }

    const std::optional<SampleFormat> format = findSampleFormat(path.deviceFormat);
    std::string text = "The signal goes to " +
                       (path.device.empty() ? std::string("a device the server does not name") : path.device) +
                       ".\n" + deviceLine(path, format) + "\n";
    if (path.onPipeWire && !path.playing && path.requestedRateHz != 0)
        text += "While the signal plays, PipeWire will run its graph at " + hertzText(path.requestedRateHz) +
                ", as this program asks.\n";

    text += wayText(path);

    const RateFinding rate = rateFinding(path, stream);
    const std::vector<std::string> found = changes(path, stream, format, rate);
    const OpenOnTheWay onTheWay = openOnTheWay(path);
    const std::string where = destination(path);
    const bool open = rate.kind == RateFinding::Kind::Open;
    bool verdictSaid = true;
    if (!found.empty()) {
        text += path.playing ? "The samples do not reach " + where + " unchanged:"
                             : "When the signal plays, the samples would not reach " + where + " unchanged:";
        for (const std::string& change : found)
            text += "\n\u2022 " + change;
    } else if (rate.kind == RateFinding::Kind::NotKnown || !format || onTheWay.open) {
        text += "Whether the samples reach " + where + " unchanged is not known.";
        for (const std::string& why : onTheWay.why)
            text += "\n" + why;
    } else if (!open) {
        text += unchangedText(path, stream, *format);
    } else {
        verdictSaid = false;
    }
    if (open)
        text += (verdictSaid ? "\n" : "") + rate.words;
    return text;
}

std::optional<bool> reportsUnchanged(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    if (path.standIn)
        return false;
    const std::optional<SampleFormat> format = findSampleFormat(path.deviceFormat);
    const RateFinding rate = rateFinding(path, stream);
    if (!changes(path, stream, format, rate).empty())
        return false;
    if (rate.kind == RateFinding::Kind::NotKnown || rate.kind == RateFinding::Kind::Open || !format ||
        openOnTheWay(path).open)
        return std::nullopt;
    return true;
}

std::string playingOutputPathText(const audio::OutputPath& path, const audio::WaveFormatEx& stream)
{
    return outputPathText(path, stream) + "\nThe server ran out of data " + withThousands(path.underruns) +
           (path.underruns == 1 ? " time" : " times") + " since Test was pressed.";
}

} // namespace sonivex::ui
