// The output path in words: what the listener is told for each thing the
// server may do to the samples, alone and together, and what is said when
// the server does not tell.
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

constexpr char DEVICE[] = "Built-in Audio Analog Stereo";
constexpr char UNCHANGED[] = "The 44,100 Hz 16-bit samples reach it unchanged, apart from the attenuation this program sets.";
constexpr char CHANGED[] = "The samples do not reach it unchanged:";
constexpr char NOT_KNOWN[] = "Whether the samples reach it unchanged is not known.";
constexpr char PIPEWIRE_RATE_ADVICE[] = "allow 44,100 Hz in PipeWire's clock settings";
constexpr char PULSE_RATE_ADVICE[] = "set default-sample-rate or alternate-sample-rate to 44100 in PulseAudio's daemon.conf";

audio::OutputPath pulse(std::uint32_t rateHz, const char* format)
{
    audio::OutputPath p;
    p.server = "pulseaudio";
    p.device = DEVICE;
    p.deviceRateHz = rateHz;
    p.deviceFormat = format;
    return p;
}

audio::OutputPath pipeWire(std::uint32_t rateHz, const char* format)
{
    audio::OutputPath p = pulse(rateHz, format);
    p.server = "PulseAudio (on PipeWire 0.3.65)";
    p.onPipeWire = true;
    return p;
}

template <typename Change>
audio::OutputPath with(audio::OutputPath p, Change change)
{
    change(p);
    return p;
}

struct Row {
    const char* name;
    audio::OutputPath path;
    std::vector<std::string> expected;
    std::vector<std::string> forbidden;
    std::optional<audio::WaveFormatEx> stream = std::nullopt;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"exact on PulseAudio",
         pulse(44'100, "s16le"),
         {"The signal goes to Built-in Audio Analog Stereo.", "The server runs it at 44,100 Hz, 16-bit (s16le).",
          UNCHANGED},
         {CHANGED, "not known", "converts", "volume"}},
        {"exact on PipeWire at a 44.1 kHz graph, float device",
         pipeWire(44'100, "float32le"),
         {"44,100 Hz, 32-bit float (float32le).", UNCHANGED},
         {CHANGED, "converts"}},
        {"a 24-bit device carries 16-bit samples exactly",
         pulse(44'100, "s24be"),
         {"24-bit (s24be)", UNCHANGED},
         {CHANGED, "cannot carry"}},
        {"24 bits in 32-bit words", pulse(44'100, "s24-32le"), {"24-bit in 32-bit words (s24-32le)", UNCHANGED}, {CHANGED}},
        {"32-bit big-endian", pulse(44'100, "s32be"), {"32-bit (s32be)", UNCHANGED}, {CHANGED}},
        {"float big-endian", pipeWire(44'100, "float32be"), {"32-bit float (float32be)", UNCHANGED}, {CHANGED}},
        {"a stream of another rate is judged by its own rate",
         pulse(48'000, "s16le"),
         {"The 48,000 Hz 16-bit samples reach it unchanged"},
         {CHANGED, "converts"},
         pcmFormat(48'000, 16, 2)},

        {"PipeWire at a 48 kHz graph converts",
         pipeWire(48'000, "float32le"),
         {"48,000 Hz, 32-bit float (float32le).", CHANGED, "The server converts 44,100 Hz to 48,000 Hz.",
          PIPEWIRE_RATE_ADVICE, "see the README"},
         {UNCHANGED, "daemon.conf", "not known", "graph"}},
        {"PulseAudio at 48 kHz converts, with PulseAudio's advice",
         pulse(48'000, "s16le"),
         {CHANGED, "The server converts 44,100 Hz to 48,000 Hz.", PULSE_RATE_ADVICE},
         {UNCHANGED, "PipeWire"}},
        {"PipeWire's graph resamples although the device declares 44,100 Hz",
         with(pipeWire(44'100, "s16le"), [](audio::OutputPath& p) { p.graphResamples = true; }),
         {"44,100 Hz, 16-bit (s16le).", CHANGED,
          "The server converts 44,100 Hz to the rate of PipeWire's graph and back, although the device declares "
          "44,100 Hz.",
          PIPEWIRE_RATE_ADVICE},
         {UNCHANGED, "not known", "48,000"}},
        {"the graph resamples and the device's rate is not known",
         with(pipeWire(0, "float32le"), [](audio::OutputPath& p) { p.graphResamples = true; }),
         {"its rate is not known", "The server converts 44,100 Hz to the rate of PipeWire's graph.",
          PIPEWIRE_RATE_ADVICE},
         {UNCHANGED, NOT_KNOWN, "although"}},
        {"a device rate unlike the stream's is said once, not again for the graph",
         with(pipeWire(48'000, "float32le"), [](audio::OutputPath& p) { p.graphResamples = true; }),
         {"The server converts 44,100 Hz to 48,000 Hz."},
         {"graph", UNCHANGED}},

        {"the device's own volume below full",
         with(pulse(44'100, "s16le"), [](audio::OutputPath& p) { p.deviceVolumePercent = 62; }),
         {CHANGED, "The device's own volume is at 62 %", "Set it to 100 % in the sound settings."},
         {UNCHANGED}},
        {"the device's own volume above full",
         with(pulse(44'100, "s16le"), [](audio::OutputPath& p) { p.deviceVolumePercent = 150; }),
         {CHANGED, "at 150 %", "Set it to 100 %"},
         {UNCHANGED}},
        {"a volume that rounds to 100 % but is not full on every channel",
         with(pulse(44'100, "s16le"), [](audio::OutputPath& p) { p.deviceVolumeFull = false; }),
         {CHANGED, "not exactly 100 % on every channel", "Set it to 100 %"},
         {UNCHANGED, "at 100 %"}},
        {"the device muted",
         with(pipeWire(44'100, "s16le"), [](audio::OutputPath& p) { p.deviceMuted = true; }),
         {CHANGED, "The device is muted: nothing is heard.", "Unmute it in the sound settings."},
         {UNCHANGED, "volume is at"}},
        {"an 8-bit device",
         pulse(44'100, "u8"),
         {"44,100 Hz, 8-bit unsigned (u8).", CHANGED,
          "The device takes 8-bit unsigned samples (u8), which cannot carry 16-bit samples unchanged.",
          "default-sample-format in daemon.conf"},
         {UNCHANGED}},
        {"an A-law device on PipeWire",
         pipeWire(44'100, "aLaw"),
         {CHANGED, "8-bit A-law samples (aLaw), which cannot carry 16-bit samples unchanged",
          "audio.format in WirePlumber's settings"},
         {UNCHANGED, "daemon.conf"}},
        {"a \u00b5-law device", pulse(44'100, "uLaw"), {CHANGED, "8-bit \u00b5-law samples (uLaw)"}, {UNCHANGED}},

        {"PipeWire at 48 kHz with the device turned down and muted",
         with(pipeWire(48'000, "float32le"),
              [](audio::OutputPath& p) {
                  p.deviceVolumePercent = 80;
                  p.deviceMuted = true;
              }),
         {CHANGED, "muted", "The server converts 44,100 Hz to 48,000 Hz.", PIPEWIRE_RATE_ADVICE, "at 80 %",
          "Set it to 100 %"},
         {UNCHANGED, "cannot carry"}},
        {"PulseAudio at 22,050 Hz, 8-bit and half volume",
         with(pulse(22'050, "u8"), [](audio::OutputPath& p) { p.deviceVolumePercent = 50; }),
         {CHANGED, "The server converts 44,100 Hz to 22,050 Hz.", PULSE_RATE_ADVICE, "cannot carry 16-bit samples",
          "at 50 %"},
         {UNCHANGED, "muted"}},

        {"rate not known",
         pulse(0, "s16le"),
         {"The server runs it with 16-bit (s16le) samples; its rate is not known.", NOT_KNOWN},
         {UNCHANGED, CHANGED, " 0 Hz"}},
        {"format not known",
         pulse(44'100, ""),
         {"The server runs it at 44,100 Hz; its sample format is not known.", NOT_KNOWN},
         {UNCHANGED, CHANGED}},
        {"neither known",
         pulse(0, ""),
         {"The rate and sample format the server runs it at are not known.", NOT_KNOWN},
         {UNCHANGED, CHANGED}},
        {"a format name this program does not know is shown, not judged",
         pulse(44'100, "s20le"),
         {"The server runs it at 44,100 Hz, s20le.", NOT_KNOWN},
         {UNCHANGED, CHANGED}},
        {"what is known to change is said even when the rest is not known",
         with(pulse(0, ""), [](audio::OutputPath& p) { p.deviceVolumePercent = 30; }),
         {CHANGED, "at 30 %"},
         {NOT_KNOWN, UNCHANGED}},

        {"the server's stand-in: nothing is heard",
         with(pipeWire(48'000, "float32le"),
              [](audio::OutputPath& p) {
                  p.device = "Dummy Output";
                  p.standIn = true;
              }),
         {"The signal goes to Dummy Output, the server's stand-in output", "nothing is heard",
          "Connect a sound device or choose one in the sound settings."},
         {"unchanged", "converts", DEVICE}},
        {"an unnamed stand-in",
         with(pulse(0, ""),
              [](audio::OutputPath& p) {
                  p.device.clear();
                  p.standIn = true;
              }),
         {"The signal goes to the server's stand-in output", "nothing is heard"},
         {"unchanged"}},
        {"an unnamed device",
         with(pulse(44'100, "s16le"), [](audio::OutputPath& p) { p.device.clear(); }),
         {"The signal goes to a device the server does not name.", UNCHANGED},
         {CHANGED}},
    };
    return table;
}

// One case per thing the server may do: the sentences that must be said,
// and those that must not (a wrong claim of "unchanged" is the fault that
// matters most).
class OutputPathText : public ::testing::TestWithParam<Row> {};

TEST_P(OutputPathText, SaysWhereTheSignalGoesHowItIsRunAndWhetherItArrivesUnchanged)
{
    const Row& row = GetParam();
    const std::string text = outputPathText(row.path, row.stream.value_or(audio::fixedPcmFormat()));
    SCOPED_TRACE(text);
    for (const std::string& phrase : row.expected)
        EXPECT_NE(text.find(phrase), std::string::npos) << "missing: " << phrase;
    for (const std::string& phrase : row.forbidden)
        EXPECT_EQ(text.find(phrase), std::string::npos) << "should not say: " << phrase;
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputPathText, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });


TEST(OutputPathTextWhilePlaying, TheTestButtonAddsHowOftenTheServerRanOutOfData)
{
    struct CountRow {
        std::uint32_t underruns;
        const char* sentence;
    };
    const CountRow counts[] = {
        {0, "The server ran out of data 0 times since Test was pressed."},
        {1, "The server ran out of data 1 time since Test was pressed."},
        {2, "The server ran out of data 2 times since Test was pressed."},
        {12'345, "The server ran out of data 12,345 times since Test was pressed."},
    };
    for (const CountRow& row : counts) {
        audio::OutputPath p = pipeWire(48'000, "float32le");
        p.underruns = row.underruns;
        const std::string report = outputPathText(p, audio::fixedPcmFormat());
        const std::string playing = playingOutputPathText(p, audio::fixedPcmFormat());
        EXPECT_EQ(playing, report + "\n" + row.sentence);
    }
}

} // namespace
} // namespace sonivex::ui
