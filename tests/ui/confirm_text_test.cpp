// What the chooser says OK will do, for each server and selection.
#include "ui/confirm_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sonivex::ui {
namespace {

// The device runs at 48,000 Hz on either server, so only the server kind differs between the paths
// built here.
audio::OutputPath server(bool onPipeWire)
{
    audio::OutputPath p;
    p.onPipeWire = onPipeWire;
    p.device = "Built-in Audio Analog Stereo";
    p.deviceRateHz = 48'000;
    p.deviceFormat = "float32le";
    return p;
}

TEST(ConfirmText, SaysWhatOkDoesToTheDeviceAndWhatItCostsWhereTheServerTakesARate)
{
    struct Case {
        const char* name;
        std::optional<audio::OutputPath> path;
        std::uint32_t chosenRateHz;
        // Fragments the text must contain; the wording around them is free to change.
        std::vector<std::string> says;
        // Fragments that must be absent, so that a promise true for one server or rate does not
        // turn up in another's text.
        std::vector<std::string> never;
    };
    const Case cases[] = {
        // The graph follows the request; a device that keeps its own rate
        // (PipeWire 1.4's null sink does) still gets converted samples.
        {"PipeWire, 44,100 Hz chosen", server(true), 44'100,
         {"graph will run at 44,100 Hz", "a device that takes that rate gets the samples unchanged",
          "converted to its own rate", "Other programs", "short break"},
         {"the device will run", "PulseAudio"}},
        {"PipeWire, 48,000 Hz chosen", server(true), 48'000,
         {"graph will run at 48,000 Hz", "converts the 44,100 Hz samples", "short break"},
         {"unchanged"}},
        {"PulseAudio", server(false), 44'100, {"PulseAudio takes no rate", "keeps the rate"},
         {"will run at", "short break", "unchanged"}},
        {"server not known", std::nullopt, 44'100, {"on PipeWire, the graph will run at 44,100 Hz", "another server keeps"},
         {"unchanged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the format of the samples, 44,100 Hz in each case. Choosing 48,000
        // Hz is therefore the row in which the graph has to convert, and the one on PipeWire that
        // may not say "unchanged".
        const std::string text = confirmText(c.path, c.chosenRateHz, audio::fixedPcmFormat());
        // The text has to read as an explanation of the OK button.
        EXPECT_TRUE(text.starts_with("OK")) << text;
        for (const std::string& s : c.says)
            EXPECT_NE(text.find(s), std::string::npos) << "missing \"" << s << "\" in: " << text;
        for (const std::string& s : c.never)
            EXPECT_EQ(text.find(s), std::string::npos) << "unexpected \"" << s << "\" in: " << text;
    }
}

} // namespace
} // namespace sonivex::ui
