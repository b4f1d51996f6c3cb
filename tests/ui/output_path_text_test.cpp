// The output path in words: what the listener is told for each thing the
// server may do to the samples, alone and together, while the signal plays
// and as a prediction before it does, and what is said when the server does
// not tell or cannot tell yet.
#include "case_names.h"

#include "ui/output_path_text.h"

#include "ui/pcm_formats.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sonivex::ui {
namespace {

using Graph = audio::OutputPath::GraphRate;

// The rate of the default stream. Given to requesting(), it stands for the program asking for its
// own rate, after which no advice to ask for it may appear.
constexpr std::uint32_t STREAM_RATE_HZ = 44'100;
// The name every path from pulse() and pipeWire() starts with. Rows about another device or an
// unnamed one replace or clear it through with().
constexpr char DEVICE[] = "Built-in Audio Analog Stereo";
// A whole sentence, rate included, so it matches only a 44,100 Hz stream whose samples are said to
// reach "it". Rows with a 48,000 Hz stream or a route that ends past the first sink spell out
// their own wording.
constexpr char UNCHANGED[] = "The 44,100 Hz 16-bit samples reach it unchanged, apart from the attenuation this program sets.";
// The prediction differs from UNCHANGED in "would reach" and in the small "the", so neither
// sentence contains the other and a row can tell a present claim from a forecast.
constexpr char WOULD_BE_UNCHANGED[] =
    "When the signal plays, the 44,100 Hz 16-bit samples would reach it unchanged, apart from the attenuation this "
    "program sets.";
constexpr char CHANGED[] = "The samples do not reach it unchanged:";
// The forecast form of CHANGED, for paths that are not playing. Its "would not reach" does not
// contain PREDICTS_UNCHANGED, "would reach it unchanged", so a row can expect the one and forbid
// the other.
constexpr char WOULD_CHANGE[] = "When the signal plays, the samples would not reach it unchanged:";
// This sentence also contains "samples reach it unchanged", but without a comma after it. That is
// why CLAIMS_UNCHANGED ends in one: a row can expect this sentence and forbid the claim at the
// same time.
constexpr char NOT_KNOWN[] = "Whether the samples reach it unchanged is not known.";
// Claims that the samples arrive unchanged, now or later.
constexpr char CLAIMS_UNCHANGED[] = "samples reach it unchanged,";
// Needed beside CLAIMS_UNCHANGED, which does not match a forecast: there "would" stands between
// "samples" and "reach". Rows where the outcome cannot be told yet forbid this one.
constexpr char PREDICTS_UNCHANGED[] = "would reach it unchanged";
// A 32-bit float has 24 bits of precision, so every 16-bit value fits without rounding: 12,345 /
// 32,768 is held exactly. Widening is therefore expected beside UNCHANGED and never counts as a
// change.
constexpr char WIDENS_TO_FLOAT[] = "The server widens the 16-bit samples to 32-bit float, which leaves every value unchanged.";
// Starts in lower case because it is matched in the middle of a sentence. Only PipeWire rows
// expect it, since PulseAudio takes no rate from a stream.
constexpr char ASK_FOR_THE_RATE[] = "choose 44,100 Hz in the format dialog and click OK";
// The lasting remedy, for every program, offered with the one above while a PipeWire graph
// converts. It is forbidden where another rate was asked for before playing, as asking for the
// right one is then enough.
constexpr char ALLOW_THE_RATE[] = "allow 44,100 Hz in PipeWire's clock settings (default.clock.allowed-rates; see the README)";
// The counterpart for PulseAudio, whose rate is set in its own configuration. It is expected where
// PulseAudio converts to a rate other than the stream's, or resamples for a device whose rate it
// does not name.
constexpr char PULSE_RATE_ADVICE[] = "set default-sample-rate or alternate-sample-rate to 44100 in PulseAudio's daemon.conf";

// Facts about the device a start would use, before anything plays.
audio::OutputPath pulse(std::uint32_t rateHz, const char* format)
{
    // Fields not set here keep the defaults of OutputPath, so a row states only what it is about.
    // A rate of 0 means the server did not say: the row with pulse(0, "s16le") expects "its rate
    // is not known" and forbids " 0 Hz".
    audio::OutputPath p;
    p.server = "pulseaudio";
    p.device = DEVICE;
    p.deviceRateHz = rateHz;
    p.deviceFormat = format;
    return p;
}

audio::OutputPath pipeWire(std::uint32_t rateHz, const char* format)
{
    // Built on pulse() so that the same rate and format give paths that differ only in the server.
    // That makes rows comparable: 48,000 Hz before playing is a sure conversion on PulseAudio, but
    // cannot be told yet on PipeWire.
    audio::OutputPath p = pulse(rateHz, format);
    p.server = "PulseAudio (on PipeWire 0.3.65)";
    p.onPipeWire = true;
    return p;
}

// Takes the path by value, lets the callable edit that copy and returns it, so a row can change
// one field inside its initializer without a named variable. Calls nest:
// with(requesting(pipeWire(...), ...), ...) applies the request first, then the edit.
template <typename Change>
audio::OutputPath with(audio::OutputPath p, Change change)
{
    change(p);
    return p;
}

// Seen while this program's stream plays: on PulseAudio with the resample
// method it names for the stream, on PipeWire with what its graph was seen
// doing.
audio::OutputPath playing(audio::OutputPath p, const char* resampleMethod = "")
{
    p.playing = true;
    // The rows read "copy" as a step that changes the format alone, so the verdict stays
    // unchanged. A method such as "speex-float-1" counts as a change even when the stream and the
    // device are both at 44,100 Hz.
    p.resampleMethod = resampleMethod;
    return p;
}

// Chosen by the type of the second argument; a call with the path alone takes the overload above
// and leaves graphRate at its default. StreamRate, OtherRate and NotSeen lead to different
// verdicts for the same device rate, so PipeWire rows pass one explicitly.
audio::OutputPath playing(audio::OutputPath p, Graph graph)
{
    p.playing = true;
    p.graphRate = graph;
    return p;
}

audio::OutputPath requesting(audio::OutputPath p, std::uint32_t rateHz)
{
    // The rate this program asks PipeWire to run its graph at, which need not be the stream's.
    // Asking for 48,000 Hz with a 44,100 Hz stream is expected to predict a conversion, even on a
    // device that declares 44,100 Hz.
    p.requestedRateHz = rateHz;
    return p;
}

using Route = audio::OutputPath::Route;

// The short route: the stream plays straight to the device. It goes with atFirstSink set to true,
// so the report may call the device "it".
constexpr char STAND_IN_LINE[] = "Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE";
constexpr char LOOP_LINE[] = "Sonivex \u2192 Virtual Sink \u2192 loopback-1-12 \u2192 Stand-in, ALSA, 44,100 Hz, S16LE";
// The row calls this loopback "at half". On PulseAudio's cubic volume scale that is 0.5 × 0.5 ×
// 0.5 = 0.125 of the amplitude, and 20 × log10(0.125) = −18.06 dB, rounded to −18.1. The sign is
// U+2212, not a hyphen, so a search with a plain "-" would not match.
constexpr char LOOP_SCALES[] = "At loopback-1-12, the samples are scaled by \u221218.1 dB.";
// The sentence toStandIn() sets together with unchangedAfterTap = true. The flag decides the
// verdict and the sentence only explains it, so a row that changes one usually has to change the
// other.
constexpr char KEPT_AFTER_TAP[] = "After the monitor of Stand-in, every step the graph shows keeps the samples as they are.";
// The sentence for unchangedAfterTap = false. It is then expected as a bullet under the changed
// verdict, where KEPT_AFTER_TAP is expected beside the unchanged one.
constexpr char SCALED_AFTER_TAP[] = "After the monitor of Stand-in, the samples are scaled by \u221218.1 dB.";

// A route as the backend reads it from PipeWire's graph, ending at the
// ALSA stand-in: past the first sink, or at it.
Route toStandIn(const char* line, bool atFirstSink)
{
    // Begins as a route that keeps every sample: nothing is marked as changed or unclear before
    // the monitor, and the steps after it are marked unchanged. Rows then spoil one thing at a
    // time through routed().
    Route r;
    r.line = line;
    r.sentences = {"Sonivex is a stream at 44,100 Hz, S16LE, 2 channels."};
    // The monitor splits the route in two. What happens on the way to it is told by
    // changedBeforeTap, unclearBeforeTap and beforeTap, what happens behind it by
    // unchangedAfterTap and afterTap.
    r.lastTapSource = "standin.monitor";
    r.end = "Stand-in";
    r.endsAtFirstSink = atFirstSink;
    // Has three states: true allows the unchanged verdict, false makes it a change, and an empty
    // optional, as in the network sink's row, makes it not known.
    r.unchangedAfterTap = true;
    r.afterTap = KEPT_AFTER_TAP;
    return r;
}

// Edits the route before it becomes part of the path, so a row can start from toStandIn() or from
// an empty Route{} and adjust a few fields in place.
template <typename Change>
audio::OutputPath routed(audio::OutputPath p, Route route, Change change)
{
    change(route);
    // The route is moved from here, so change has to run before this line; an edit made to route
    // afterwards would not reach the path.
    p.route = std::move(route);
    return p;
}

audio::OutputPath routed(audio::OutputPath p, Route route)
{
    // Passes an edit that does nothing, so both forms attach the route through the same code.
    return routed(std::move(p), std::move(route), [](Route&) {});
}

// What libpulse tells about a sink that hands its samples to other devices. The list may be empty:
// for a filter whose master is not named the report says "another device" instead of a name.
audio::OutputPath passingOn(audio::OutputPath p, audio::OutputPath::PassedOn::Through through,
                            std::vector<std::string> to)
{
    p.passedOn = audio::OutputPath::PassedOn{through, std::move(to)};
    return p;
}

// Adds one step behind a PulseAudio sink's monitor, where there is no graph to read a route from.
// A false changesSamples does not mean unchanged: the network sink's row passes false and expects
// "unchanged is not known", while the Bluetooth row passes true and expects a change.
audio::OutputPath withSinkStep(audio::OutputPath p, std::string sentence, bool changesSamples)
{
    p.sinkStep = audio::OutputPath::SinkStep{std::move(sentence), changesSamples};
    return p;
}

// One case: a path, the phrases its report must contain and those it must not. Phrases are
// searched for one by one, so neither their order nor how often they occur is checked, except
// where a single phrase spans a line break.
struct Row {
    // Also becomes part of the test's name through caseName(), so two rows must not end up with
    // the same one.
    const char* name;
    audio::OutputPath path;
    std::vector<std::string> expected;
    std::vector<std::string> forbidden;
    // Left out by most rows, which then use audio::fixedPcmFormat(). The 48,000 Hz row sets it to
    // show that a stream is measured against its own rate: a 48,000 Hz device converts nothing
    // there.
    std::optional<audio::WaveFormatEx> stream = std::nullopt;
};

// GoogleTest finds this by the namespace of Row, so it has to stay beside the struct. Without it a
// failing case would be printed as the raw bytes of the object.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The table is a function's static, built on the first call, which comes when the suite below is
// instantiated. Building it there avoids depending on the order in which globals are set up.
const std::vector<Row>& rows()
{
    // Rows come in groups by what the server does, and many differ from a neighbour in one fact,
    // so a wrong sentence points to that fact. The forbidden list usually holds the opposite
    // verdicts and advice meant for the other server. For example, PipeWire at 48,000 Hz with
    // OtherRate expects CHANGED and the PipeWire advice, and forbids both CLAIMS_UNCHANGED and
    // "daemon.conf". A new row should forbid the wrong verdict as well as expect the right one.
    static const std::vector<Row> table = {
        // Unchanged while playing, with any widening said as such.
        {"PulseAudio at the stream's own format",
         playing(pulse(44'100, "s16le")),
         {"The signal goes to Built-in Audio Analog Stereo.", "The server runs it at 44,100 Hz, 16-bit (s16le).",
          UNCHANGED},
         {CHANGED, "not known", "convert", "volume", "widen", "graph", "When the signal plays"}},
        {"PulseAudio widening to float with its format-only resampler",
         playing(pulse(44'100, "float32le"), "copy"),
         {"44,100 Hz, 32-bit float (float32le).", UNCHANGED, WIDENS_TO_FLOAT},
         {CHANGED, "convert", "graph", "resampler", "daemon.conf"}},
        {"PipeWire with its graph seen at the stream's rate",
         playing(pipeWire(44'100, "float32le"), Graph::StreamRate),
         {"44,100 Hz, 32-bit float (float32le).", UNCHANGED, WIDENS_TO_FLOAT},
         {CHANGED, "convert", "format dialog", "clock settings", "not known"}},
        {"a 24-bit device carries 16-bit samples exactly",
         playing(pulse(44'100, "s24be"), "copy"),
         {"24-bit (s24be)", UNCHANGED, "widens the 16-bit samples to 24-bit, which leaves every value unchanged."},
         {CHANGED, "cannot carry"}},
        {"24 bits in 32-bit words",
         playing(pulse(44'100, "s24-32le"), "copy"),
         {"24-bit in 32-bit words (s24-32le)", UNCHANGED, "widens the 16-bit samples to 24-bit in 32-bit words"},
         {CHANGED}},
        {"32-bit big-endian",
         playing(pipeWire(44'100, "s32be"), Graph::StreamRate),
         {"32-bit (s32be)", UNCHANGED, "widens the 16-bit samples to 32-bit,"},
         {CHANGED}},
        {"only the byte order differs: nothing is widened",
         playing(pulse(44'100, "s16be"), "copy"),
         {"16-bit (s16be)", UNCHANGED},
         {CHANGED, "widen"}},
        {"a stream of another rate is judged by its own rate",
         playing(pulse(48'000, "s16le")),
         {"The 48,000 Hz 16-bit samples reach it unchanged"},
         {CHANGED, "convert"},
         pcmFormat(48'000, 16, 2)},

        // The rate converted while playing.
        {"PipeWire playing through a 48 kHz graph, nothing asked for",
         playing(pipeWire(48'000, "float32le"), Graph::OtherRate),
         {"48,000 Hz, 32-bit float (float32le).", CHANGED, "The server converts 44,100 Hz to 48,000 Hz.",
          "To avoid it, " + std::string(ASK_FOR_THE_RATE), "to make it the rule for every program, " +
          std::string(ALLOW_THE_RATE)},
         {CLAIMS_UNCHANGED, "daemon.conf", "not known", "graph", "widen"}},
        {"PipeWire's graph converts although the device declares 44,100 Hz",
         playing(pipeWire(44'100, "s16le"), Graph::OtherRate),
         {"44,100 Hz, 16-bit (s16le).", CHANGED,
          "The server converts 44,100 Hz to the rate of PipeWire's graph and back, although the device declares "
          "44,100 Hz.",
          ASK_FOR_THE_RATE, ALLOW_THE_RATE},
         {CLAIMS_UNCHANGED, "not known", "48,000"}},
        {"the graph converts and the device's rate is not known",
         playing(pipeWire(0, "float32le"), Graph::OtherRate),
         {"its rate is not known", "The server converts 44,100 Hz to the rate of PipeWire's graph.",
          ASK_FOR_THE_RATE},
         {CLAIMS_UNCHANGED, NOT_KNOWN, "although"}},
        {"PipeWire at another rate although 44,100 Hz was asked for: no advice to ask again",
         requesting(playing(pipeWire(48'000, "float32le"), Graph::OtherRate), STREAM_RATE_HZ),
         {CHANGED, "The server converts 44,100 Hz to 48,000 Hz."},
         {CLAIMS_UNCHANGED, "format dialog", "clock settings"}},
        // The graph at the stream's rate, the device at its own: PipeWire
        // converts in front of the device, and neither asking for the rate
        // nor allowing it would help.
        {"PipeWire's graph at the stream's rate with the device at 48 kHz, the rate asked for",
         requesting(playing(pipeWire(48'000, "float32le"), Graph::StreamRate), STREAM_RATE_HZ),
         {"The server runs it at 48,000 Hz", CHANGED,
          "The server converts 44,100 Hz to 48,000 Hz for the device, although PipeWire's graph runs at 44,100 Hz."},
         {CLAIMS_UNCHANGED, "format dialog", "clock settings", "not known"}},
        {"PipeWire's graph following the stream on its own, the device at 48 kHz",
         playing(pipeWire(48'000, "float32le"), Graph::StreamRate),
         {CHANGED, "The server converts 44,100 Hz to 48,000 Hz for the device, although PipeWire's graph runs at "
                   "44,100 Hz."},
         {CLAIMS_UNCHANGED, "format dialog", "clock settings"}},
        {"a device at 48 kHz while playing converts before the graph is seen",
         playing(pipeWire(48'000, "float32le"), Graph::NotSeen),
         {CHANGED, "The server converts 44,100 Hz to 48,000 Hz.", ASK_FOR_THE_RATE},
         {CLAIMS_UNCHANGED, "not known"}},
        {"PulseAudio playing at 48 kHz converts, with PulseAudio's advice",
         playing(pulse(48'000, "s16le"), "speex-float-1"),
         {CHANGED, "The server converts 44,100 Hz to 48,000 Hz.", PULSE_RATE_ADVICE},
         {CLAIMS_UNCHANGED, "PipeWire", "graph", "format dialog"}},
        {"PulseAudio resampling although the rates match",
         playing(pulse(44'100, "s16le"), "speex-float-1"),
         {CHANGED, "The server runs its resampler (speex-float-1) on the 44,100 Hz samples although the device runs "
                   "at 44,100 Hz."},
         {CLAIMS_UNCHANGED, "graph", "converts 44,100 Hz to"}},
        {"PulseAudio resampling to a rate it does not name",
         playing(pulse(0, "s16le"), "soxr-vhq"),
         {CHANGED, "its rate is not known", "runs its resampler (soxr-vhq)", PULSE_RATE_ADVICE},
         {CLAIMS_UNCHANGED, NOT_KNOWN, "graph"}},

        // While playing, what a client cannot see yet.
        {"PipeWire's graph not seen yet: not known rather than unchanged",
         playing(pipeWire(44'100, "float32le"), Graph::NotSeen),
         {"Whether PipeWire's graph converts 44,100 Hz is not known yet: the server has read too little of the "
          "signal."},
         {CLAIMS_UNCHANGED, CHANGED, "converts 44,100 Hz to", "widen", "format dialog"}},
        {"the graph not seen yet and the device turned down",
         with(playing(pipeWire(44'100, "s16le"), Graph::NotSeen), [](audio::OutputPath& p) { p.deviceVolumePercent = 70; }),
         {CHANGED, "at 70 %", "\nWhether PipeWire's graph converts 44,100 Hz is not known yet"},
         {CLAIMS_UNCHANGED}},

        // Before playing: a prediction.
        {"stock PipeWire before playing cannot tell whether it will convert",
         pipeWire(48'000, "float32le"),
         {"48,000 Hz, 32-bit float (float32le).",
          "Whether the server will convert 44,100 Hz to 48,000 Hz cannot be told before the signal plays: it will "
          "unless 44,100 Hz is allowed in PipeWire's clock settings."},
         {CHANGED, WOULD_CHANGE, CLAIMS_UNCHANGED, PREDICTS_UNCHANGED, "The server converts", "To avoid it",
          ALLOW_THE_RATE}},
        {"PipeWire before playing, the device declaring 44,100 Hz, still cannot tell",
         pipeWire(44'100, "s16le"),
         {"Whether PipeWire's graph will run at the 44,100 Hz the device declares cannot be told before the signal "
          "plays."},
         {CLAIMS_UNCHANGED, PREDICTS_UNCHANGED, "convert"}},
        {"PipeWire before playing with 44,100 Hz asked for cannot tell whether the device follows",
         requesting(pipeWire(48'000, "float32le"), STREAM_RATE_HZ),
         {"The server runs it at 48,000 Hz, 32-bit float (float32le).",
          "While the signal plays, PipeWire will run its graph at 44,100 Hz, as this program asks.",
          "Whether the device will run at 44,100 Hz too cannot be told before the signal plays: where it does not, "
          "the server converts 44,100 Hz to the device's rate."},
         {"The server would convert", "format dialog", "clock settings", CLAIMS_UNCHANGED, PREDICTS_UNCHANGED,
          WOULD_CHANGE}},
        {"44,100 Hz asked for with the device at 44,100 Hz already predicts unchanged",
         requesting(pipeWire(44'100, "float32le"), STREAM_RATE_HZ),
         {"PipeWire will run its graph at 44,100 Hz", WOULD_BE_UNCHANGED,
          "The server would widen the 16-bit samples to 32-bit float, which leaves every value unchanged."},
         {"convert", "format dialog", "cannot be told", CLAIMS_UNCHANGED}},
        {"44,100 Hz asked for with no device rate said cannot tell either",
         requesting(pipeWire(0, "float32le"), STREAM_RATE_HZ),
         {"Whether the device will run at 44,100 Hz too cannot be told before the signal plays"},
         {PREDICTS_UNCHANGED, "The server would convert", "format dialog"}},
        {"44,100 Hz asked for still leaves the device's volume to say",
         with(requesting(pipeWire(48'000, "float32le"), STREAM_RATE_HZ),
              [](audio::OutputPath& p) { p.deviceVolumePercent = 80; }),
         {"PipeWire will run its graph at 44,100 Hz", WOULD_CHANGE, "at 80 %",
          "\nWhether the device will run at 44,100 Hz too cannot be told"},
         {"format dialog", PREDICTS_UNCHANGED}},
        {"PipeWire before playing with another rate asked for",
         requesting(pipeWire(44'100, "float32le"), 48'000),
         {"PipeWire will run its graph at 48,000 Hz, as this program asks.", WOULD_CHANGE,
          "The server would convert 44,100 Hz to 48,000 Hz.", ASK_FOR_THE_RATE},
         {PREDICTS_UNCHANGED, "cannot be told", ALLOW_THE_RATE}},
        {"stock PipeWire before playing with the device turned down",
         with(pipeWire(48'000, "float32le"), [](audio::OutputPath& p) { p.deviceVolumePercent = 62; }),
         {WOULD_CHANGE, "at 62 %", "cannot be told before the signal plays"},
         {"The server converts", "would convert 44,100 Hz", PREDICTS_UNCHANGED}},
        {"PipeWire before playing with neither a device rate nor a request",
         pipeWire(0, "float32le"),
         {NOT_KNOWN},
         {"cannot be told", "convert", PREDICTS_UNCHANGED}},
        {"PulseAudio before playing at the stream's rate",
         pulse(44'100, "float32le"),
         {WOULD_BE_UNCHANGED, "The server would widen the 16-bit samples to 32-bit float"},
         {"convert", CLAIMS_UNCHANGED, "graph", "cannot be told"}},
        {"PulseAudio before playing at 48 kHz would convert, with PulseAudio's advice",
         pulse(48'000, "s16le"),
         {WOULD_CHANGE, "The server would convert 44,100 Hz to 48,000 Hz.", PULSE_RATE_ADVICE},
         {PREDICTS_UNCHANGED, "PipeWire", "graph", "format dialog", "cannot be told"}},

        // The device's volume and mute.
        {"the device's own volume below full",
         with(playing(pulse(44'100, "s16le")), [](audio::OutputPath& p) { p.deviceVolumePercent = 62; }),
         {CHANGED, "The device's own volume is at 62 %", "Set it to 100 % in the sound settings."},
         {CLAIMS_UNCHANGED}},
        {"the device's own volume above full",
         with(playing(pulse(44'100, "s16le")), [](audio::OutputPath& p) { p.deviceVolumePercent = 150; }),
         {CHANGED, "at 150 %", "Set it to 100 %"},
         {CLAIMS_UNCHANGED}},
        {"a volume that rounds to 100 % but is not full on every channel",
         with(playing(pulse(44'100, "s16le")), [](audio::OutputPath& p) { p.deviceVolumeFull = false; }),
         {CHANGED, "not exactly 100 % on every channel", "Set it to 100 %"},
         {CLAIMS_UNCHANGED, "at 100 %"}},
        {"the device muted",
         with(playing(pipeWire(44'100, "s16le"), Graph::StreamRate), [](audio::OutputPath& p) { p.deviceMuted = true; }),
         {CHANGED, "The device is muted: nothing is heard.", "Unmute it in the sound settings."},
         {CLAIMS_UNCHANGED, "volume is at"}},

        // Sample formats too narrow for the stream.
        {"an 8-bit device",
         playing(pulse(44'100, "u8"), "copy"),
         {"44,100 Hz, 8-bit unsigned (u8).", CHANGED,
          "The device takes 8-bit unsigned samples (u8), which cannot carry 16-bit samples unchanged.",
          "default-sample-format in daemon.conf"},
         {CLAIMS_UNCHANGED, "widen", "convert"}},
        {"an A-law device on PipeWire",
         playing(pipeWire(44'100, "aLaw"), Graph::StreamRate),
         {CHANGED, "8-bit A-law samples (aLaw), which cannot carry 16-bit samples unchanged",
          "audio.format in WirePlumber's settings"},
         {CLAIMS_UNCHANGED, "daemon.conf", "widen"}},
        {"a mu-law device before playing",
         pulse(44'100, "uLaw"),
         {WOULD_CHANGE, "8-bit \u00b5-law samples (uLaw)"},
         {PREDICTS_UNCHANGED}},

        // Several at once.
        {"PipeWire at 48 kHz with the device turned down and muted",
         with(playing(pipeWire(48'000, "float32le"), Graph::OtherRate),
              [](audio::OutputPath& p) {
                  // The third cause beside the mute and the rate conversion. All three must be
                  // reported, each with its own remedy: muting does not make the others
                  // irrelevant, since they remain once the device is unmuted.
                  p.deviceVolumePercent = 80;
                  p.deviceMuted = true;
              }),
         {CHANGED, "muted", "The server converts 44,100 Hz to 48,000 Hz.", ASK_FOR_THE_RATE, "at 80 %",
          "Set it to 100 %"},
         {CLAIMS_UNCHANGED, "cannot carry"}},
        {"PulseAudio at 22,050 Hz, 8-bit and half volume",
         with(playing(pulse(22'050, "u8"), "speex-float-1"), [](audio::OutputPath& p) { p.deviceVolumePercent = 50; }),
         {CHANGED, "The server converts 44,100 Hz to 22,050 Hz.", PULSE_RATE_ADVICE, "cannot carry 16-bit samples",
          "at 50 %"},
         {CLAIMS_UNCHANGED, "muted"}},

        // What the server does not say.
        {"rate not known",
         pulse(0, "s16le"),
         {"The server runs it with 16-bit (s16le) samples; its rate is not known.", NOT_KNOWN},
         {CLAIMS_UNCHANGED, PREDICTS_UNCHANGED, CHANGED, WOULD_CHANGE, " 0 Hz"}},
        {"format not known",
         pulse(44'100, ""),
         {"The server runs it at 44,100 Hz; its sample format is not known.", NOT_KNOWN},
         {PREDICTS_UNCHANGED, WOULD_CHANGE}},
        {"format not known while PipeWire plays",
         playing(pipeWire(44'100, ""), Graph::StreamRate),
         {NOT_KNOWN},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"neither known",
         playing(pulse(0, "")),
         {"The rate and sample format the server runs it at are not known.", NOT_KNOWN},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"a format name this program does not know is shown, not judged",
         playing(pulse(44'100, "s20le")),
         {"The server runs it at 44,100 Hz, s20le.", NOT_KNOWN},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"what is known to change is said even when the rest is not known",
         with(playing(pulse(0, "")), [](audio::OutputPath& p) { p.deviceVolumePercent = 30; }),
         {CHANGED, "at 30 %"},
         {NOT_KNOWN, CLAIMS_UNCHANGED}},

        {"the server's stand-in: nothing is heard",
         with(playing(pipeWire(48'000, "float32le"), Graph::OtherRate),
              [](audio::OutputPath& p) {
                  // Replaces the usual name, which lets the row forbid DEVICE and so prove that
                  // the report takes the name from the path.
                  p.device = "Dummy Output";
                  // Outranks everything else on the path. The 48,000 Hz graph would otherwise be
                  // reported as a conversion, but as nothing is heard the row forbids both
                  // "convert" and "unchanged".
                  p.standIn = true;
              }),
         {"The signal goes to Dummy Output, the server's stand-in output", "nothing is heard",
          "Connect a sound device or choose one in the sound settings."},
         {"unchanged", "convert", DEVICE}},
        {"an unnamed stand-in",
         with(pulse(0, ""),
              [](audio::OutputPath& p) {
                  p.device.clear();
                  p.standIn = true;
              }),
         {"The signal goes to the server's stand-in output", "nothing is heard"},
         {"unchanged"}},
        {"an unnamed device",
         with(playing(pulse(44'100, "s16le")), [](audio::OutputPath& p) { p.device.clear(); }),
         {"The signal goes to a device the server does not name.", UNCHANGED},
         {CHANGED}},

        // The route past the first sink, as PipeWire's graph shows it.
        {"every hop a known identity at the device the stream plays to",
         routed(playing(pipeWire(44'100, "s16le"), Graph::StreamRate), toStandIn(STAND_IN_LINE, true)),
         {std::string("Route: ") + STAND_IN_LINE + "\n", KEPT_AFTER_TAP, UNCHANGED},
         {CHANGED, "not known"}},
        {"every hop a known identity at a 32-bit device: unchanged, widened",
         routed(playing(pipeWire(44'100, "s32le"), Graph::StreamRate), toStandIn(STAND_IN_LINE, true)),
         {UNCHANGED, "The server widens the 16-bit samples to 32-bit,"},
         {CHANGED}},
        {"a loopback at half past a virtual sink names the hop that scales",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate), toStandIn(LOOP_LINE, false),
                [](Route& r) {
                    // The flag turns the verdict into a change and the sentence becomes its
                    // bullet. Nothing else here changes the samples: the graph runs at the
                    // stream's rate and float holds them exactly.
                    r.changedBeforeTap = true;
                    r.beforeTap = {LOOP_SCALES};
                }),
         {std::string("Route: ") + LOOP_LINE, "The samples do not reach Stand-in unchanged:",
          std::string("\u2022 ") + LOOP_SCALES},
         {CLAIMS_UNCHANGED, "reach it", "not known"}},
        {"a virtual sink that declares 48 kHz, its monitor linked on at the graph's rate, converts nothing",
         routed(playing(pipeWire(48'000, "float32le"), Graph::StreamRate), toStandIn(LOOP_LINE, false)),
         {"reach Stand-in unchanged"},
         {CHANGED, "48,000 Hz for the device", "not known"}},
        {"a virtual sink linked straight to the device names the device as where the samples arrive",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate), toStandIn(LOOP_LINE, false)),
         {"The 44,100 Hz 16-bit samples reach Stand-in unchanged, apart from the attenuation"},
         {CHANGED, "reach it"}},
        {"the device's own software volume after its monitor, in the route's words only",
         routed(with(playing(pipeWire(44'100, "s16le"), Graph::StreamRate),
                     [](audio::OutputPath& p) { p.deviceVolumePercent = 50; }),
                toStandIn(STAND_IN_LINE, true),
                [](Route& r) {
                    // The path also carries a device volume of 50 %, which is the same attenuation
                    // seen from another side. The route's sentence is expected and the general
                    // volume sentence forbidden, so the listener is told about it once.
                    r.unchangedAfterTap = false;
                    r.afterTap = SCALED_AFTER_TAP;
                }),
         {CHANGED, std::string("\u2022 ") + SCALED_AFTER_TAP},
         {CLAIMS_UNCHANGED, "The device's own volume is at 50 %"}},
        {"a hardware volume is named and acts after the samples",
         routed(with(playing(pipeWire(44'100, "s16le"), Graph::StreamRate),
                     [](audio::OutputPath& p) { p.deviceVolumePercent = 50; }),
                toStandIn(STAND_IN_LINE, true),
                [](Route& r) {
                    // Only the sentence is replaced; unchangedAfterTap stays true from
                    // toStandIn(). So the 50 % volume must not turn the verdict into a change
                    // here, unlike in the row above, where the samples themselves are scaled.
                    r.afterTap = "After the monitor of Stand-in, its hardware volume of \u221218.1 dB acts in the "
                                 "device, after the samples.";
                }),
         {UNCHANGED, "its hardware volume of \u221218.1 dB acts in the device, after the samples."},
         {CHANGED, "scales every sample"}},
        {"a Bluetooth codec after the monitor",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate),
                toStandIn("Sonivex \u2192 Headset, Bluetooth, SBC (A2DP)", true),
                [](Route& r) {
                    r.end = "Headset";
                    // Rate and format would both allow an unchanged verdict; the codec alone
                    // overturns it. Its sentence is then expected as a bullet, like the scaling
                    // after the monitor.
                    r.unchangedAfterTap = false;
                    r.afterTap = "After the monitor of Headset, the samples are coded by SBC over A2DP, a lossy "
                                 "codec: no sample reaches the device unchanged.";
                }),
         {"Route: Sonivex \u2192 Headset, Bluetooth, SBC (A2DP)", CHANGED, "\u2022 After the monitor of Headset, the "
                                                                          "samples are coded by SBC"},
         {CLAIMS_UNCHANGED}},
        {"a network sink: what leaves the machine is not known",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate),
                toStandIn("Sonivex \u2192 Net, network sink", true),
                [](Route& r) {
                    r.end = "Net";
                    // Empty rather than false: nothing shows that the samples change, but nothing
                    // shows that they arrive intact either. The sentence then follows NOT_KNOWN on
                    // a line of its own, not as a bullet under a change.
                    r.unchangedAfterTap = std::nullopt;
                    r.afterTap = "After the monitor of Net, the samples are sent over the network: what leaves the "
                                 "machine is not checked.";
                }),
         {NOT_KNOWN, "\nAfter the monitor of Net, the samples are sent over the network"},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"a node on the way this program cannot judge",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate), toStandIn(LOOP_LINE, false),
                [](Route& r) {
                    // Kept apart from changedBeforeTap: a node that cannot be judged must lead to
                    // "not known", neither to a change nor to a claim of unchanged, although the
                    // steps after the monitor are marked as unchanged.
                    r.unclearBeforeTap = true;
                    r.beforeTap = {"At odd, this program cannot judge what this node does to the samples."};
                }),
         {"Whether the samples reach Stand-in unchanged is not known.\nAt odd, this program cannot judge"},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"the test sink, where the sound ends, reads as before",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate), Route{}, [](Route& r) {
             // Starts from an empty route, so nothing is said about steps after a monitor.
             // Unchanged is still expected, because the sound ends at the very sink the stream
             // plays to.
             r.line = "Sonivex \u2192 Null sink (leads nowhere)";
             r.end = "Null sink";
             r.endsAtFirstSink = true;
         }),
         {"Route: Sonivex \u2192 Null sink (leads nowhere)\n", UNCHANGED},
         {CHANGED, "not known"}},
        {"a route past the sink to no device",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate), Route{}, [](Route& r) {
             // Differs from the null sink's row in not setting endsAtFirstSink. The samples go on
             // past the first sink and end at something that is no device, so the same lack of
             // facts now has to give "not known".
             r.line = "Sonivex \u2192 Virtual Sink \u2192 Other (leads nowhere)";
             r.end = "Other";
         }),
         {"Whether the samples reach the device unchanged is not known.\nThe route ends at Other, which is no device "
          "the graph shows."},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"a graph that does not show the stream claims nothing",
         routed(playing(pipeWire(44'100, "float32le"), Graph::StreamRate), Route{},
                [](Route& r) { r.line = "The sound graph does not show this program's stream."; }),
         {"The sound graph does not show this program's stream.\n", "Whether the samples reach the device unchanged "
                                                                     "is not known."},
         {CLAIMS_UNCHANGED, CHANGED, "Route:"}},
        {"before playing, a loopback at half is a change to come",
         routed(pipeWire(44'100, "float32le"), toStandIn(LOOP_LINE, false),
                [](Route& r) {
                    // The same scaling as in the playing row, but as a forecast. The loopback is
                    // certain to change the samples while the graph's rate is still open, so both
                    // must be said: the change to come, and what cannot be told before the signal
                    // plays.
                    r.changedBeforeTap = true;
                    r.beforeTap = {LOOP_SCALES};
                }),
         {"When the signal plays, the samples would not reach Stand-in unchanged:", LOOP_SCALES,
          "cannot be told before the signal plays"},
         {PREDICTS_UNCHANGED}},

        // What libpulse shows past a PulseAudio sink.
        {"a PulseAudio filter sink names where it passes the samples on",
         passingOn(playing(pulse(44'100, "float32le")), audio::OutputPath::PassedOn::Through::Filter,
                   {"Built-in Audio"}),
         {"Built-in Audio Analog Stereo is a filter: it passes the samples on to Built-in Audio after processing them "
          "in a way the server does not show.\nWhether the samples reach Built-in Audio unchanged is not known."},
         {CLAIMS_UNCHANGED, CHANGED, "graph"}},
        {"a PulseAudio filter sink whose master is not named",
         passingOn(playing(pulse(44'100, "s16le")), audio::OutputPath::PassedOn::Through::Filter, {}),
         {"is a filter: it passes the samples on to another device",
          "Whether the samples reach the device unchanged is not known."},
         {CLAIMS_UNCHANGED}},
        {"a PulseAudio combine sink names its devices",
         passingOn(playing(pulse(44'100, "s16le")), audio::OutputPath::PassedOn::Through::Combine,
                   {"Speakers", "Headphones"}),
         {"combines devices: it passes the samples on to Speakers and Headphones, each through a stream of its own",
          "Whether the samples reach the devices unchanged is not known."},
         {CLAIMS_UNCHANGED}},
        {"a filter sink's changes are said as such",
         passingOn(playing(pulse(48'000, "s16le"), "speex-float-1"), audio::OutputPath::PassedOn::Through::Filter,
                   {"Built-in Audio"}),
         {"is a filter", "The samples do not reach Built-in Audio unchanged:", "converts 44,100 Hz to 48,000 Hz"},
         {CLAIMS_UNCHANGED, "not known"}},
        {"a PulseAudio Bluetooth sink's codec changes every sample",
         withSinkStep(playing(pulse(44'100, "s16le")),
                      "After the monitor of Headset, the samples are coded by SBC over A2DP, a lossy codec: no sample "
                      "reaches the device unchanged.",
                      true),
         {"The samples do not reach it unchanged:", "coded by SBC over A2DP"},
         {CLAIMS_UNCHANGED}},
        {"a PulseAudio network sink's samples leave unchecked",
         withSinkStep(playing(pulse(44'100, "s16le")),
                      "After the monitor of Net, the samples are sent over the network: what leaves the machine is "
                      "not checked.",
                      false),
         {"what leaves the machine is not checked", "unchanged is not known"},
         {CLAIMS_UNCHANGED, CHANGED}},
        {"on PipeWire the graph's route stands instead of what libpulse shows",
         passingOn(routed(playing(pipeWire(44'100, "s16le"), Graph::StreamRate), toStandIn(STAND_IN_LINE, true)),
                   audio::OutputPath::PassedOn::Through::Filter, {"Elsewhere"}),
         {UNCHANGED},
         {"is a filter", "Elsewhere"}},
    };
    // The reference stays valid to the end of the program because the table is static, and the
    // rows are not built again on another call.
    return table;
}

// One case per thing the server may do: the sentences that must be said,
// and those that must not (a wrong claim of "unchanged" is the fault that
// matters most).
class OutputPathText : public ::testing::TestWithParam<Row> {};

TEST_P(OutputPathText, SaysWhereTheSignalGoesHowItIsRunAndWhetherItArrivesUnchanged)
{
    const Row& row = GetParam();
    // The format passed in is what the device is compared with, so the row's own stream must be
    // used where it has one; the fixed format would make the 48,000 Hz row report a conversion.
    const std::string text = outputPathText(row.path, row.stream.value_or(audio::fixedPcmFormat()));
    // Puts the full report into every failure below, so a missing phrase can be compared with what
    // was said in its place.
    SCOPED_TRACE(text);
    // EXPECT rather than ASSERT, so one run lists every missing and every unwanted phrase of the
    // row instead of stopping at the first.
    for (const std::string& phrase : row.expected)
        EXPECT_NE(text.find(phrase), std::string::npos) << "missing: " << phrase;
    for (const std::string& phrase : row.forbidden)
        EXPECT_EQ(text.find(phrase), std::string::npos) << "should not say: " << phrase;
}

// What holds for every case: PulseAudio has no graph and takes no rate from
// a stream; nobody is told to ask for the stream's rate where it is asked
// for already or is seen in use.
TEST_P(OutputPathText, NeverAdvisesWhatCannotHelp)
{
    const Row& row = GetParam();
    const audio::WaveFormatEx stream = row.stream.value_or(audio::fixedPcmFormat());
    const audio::OutputPath& p = row.path;
    const std::string text = outputPathText(p, stream);
    SCOPED_TRACE(text);
    // Applies to every PulseAudio row, also those that do not list these words as forbidden, so a
    // new row is covered without repeating them.
    if (!p.onPipeWire) {
        EXPECT_EQ(text.find("graph"), std::string::npos);
        EXPECT_EQ(text.find("format dialog"), std::string::npos);
    }
    // The stream's rate counts as in use when the graph was seen at it, or when the device runs at
    // it and the graph was not seen at another. A 44,100 Hz device with NotSeen therefore counts,
    // while the same device with OtherRate does not, and there the advice is expected. Nothing
    // counts before playing, as the rate is then only a forecast.
    const bool rateInUse = p.playing && (p.graphRate == Graph::StreamRate ||
                                         (p.deviceRateHz == stream.nSamplesPerSec && p.graphRate != Graph::OtherRate));
    // The request must equal the stream's rate, not merely exist: with 48,000 Hz asked for and a
    // 44,100 Hz stream this is false, and the row for that case does expect the advice to choose
    // 44,100 Hz.
    if (p.requestedRateHz == stream.nSamplesPerSec || rateInUse) {
        EXPECT_EQ(text.find("format dialog"), std::string::npos);
        EXPECT_EQ(text.find("clock settings"), std::string::npos);
        EXPECT_EQ(text.find("default-sample-rate"), std::string::npos);
    }
}

// What the report says is what it tells the path check: unchanged, a
// change, or not known.
TEST_P(OutputPathText, TellsThePathCheckWhatItSays)
{
    const Row& row = GetParam();
    const audio::WaveFormatEx stream = row.stream.value_or(audio::fixedPcmFormat());
    const std::string text = outputPathText(row.path, stream);
    SCOPED_TRACE(text);
    // Empty when the report cannot tell. The value is compared with the text of the same path, so
    // the words and the answer cannot drift apart unnoticed.
    const std::optional<bool> told = reportsUnchanged(row.path, stream);
    const bool changed = text.find("not reach") != std::string::npos || row.path.standIn;
    const bool unchanged = text.find("reach it unchanged,") != std::string::npos ||
                           text.find("unchanged, apart from the attenuation") != std::string::npos;
    // An empty optional equals neither false nor true, so this line and the next together pin down
    // all three answers: for "not known" both comparisons are false and the text must contain
    // neither verdict. Writing !told here would mix up "not known" with "changed".
    EXPECT_EQ(told == false, changed);
    EXPECT_EQ(told == true, unchanged && !changed);
}

// ValuesIn copies the rows, and each is run through all three tests above. GoogleTest accepts only
// letters, digits and underscores in these names and requires them to be unique, so the readable
// row names go through caseName().
INSTANTIATE_TEST_SUITE_P(Paths, OutputPathText, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });


TEST(OutputPathTextWhilePlaying, TheTestButtonAddsHowOftenTheServerRanOutOfData)
{
    // A count and the exact sentence for it, written out in full so that the test does not build
    // the plural or the digit grouping with logic of its own.
    struct CountRow {
        std::uint32_t underruns;
        const char* sentence;
    };
    // The counts sit where the wording can go wrong: 1 alone takes "time", 0 and 2 take "times",
    // and 12,345 needs its thousands separator. Zero is still reported, so the listener can tell
    // "none so far" from "not counted".
    const CountRow counts[] = {
        {0, "The server ran out of data 0 times since Test was pressed."},
        {1, "The server ran out of data 1 time since Test was pressed."},
        {2, "The server ran out of data 2 times since Test was pressed."},
        {12'345, "The server ran out of data 12,345 times since Test was pressed."},
    };
    for (const CountRow& row : counts) {
        // A path with a conversion and advice gives a report of several sentences, which shows
        // that the count comes after all of them and not just after a short verdict.
        audio::OutputPath p = playing(pipeWire(48'000, "float32le"), Graph::OtherRate);
        p.underruns = row.underruns;
        const std::string report = outputPathText(p, audio::fixedPcmFormat());
        const std::string toolTip = playingOutputPathText(p, audio::fixedPcmFormat());
        // Compared as a whole: the playing text is the plain report, one line break and the count,
        // with nothing else added. The hint about the path check is therefore no part of this
        // function; the window's tooltip appends it afterwards.
        EXPECT_EQ(toolTip, report + "\n" + row.sentence);
    }
}

} // namespace
} // namespace sonivex::ui
