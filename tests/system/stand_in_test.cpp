// The window with the real backend on a server whose only sink is its
// stand-in (PulseAudio's auto_null; PipeWire offers no sink at all), as on
// a machine without a sound card: run under
//   tests/servers/with-test-server.sh pulseaudio|pipewire --no-sink
// The device check finds no device, and a Test press fails like any failed
// open instead of playing into nothing under "&Test_ON".
#include "form_on_server.h"
#include "server_waits.h"
#include "test_server.h"

#include "ui/window_texts.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::system {
namespace {

using ui::testing::FormOnServer;
using ui::testing::waitUntil;

// Longer than the backend waits for any answer of the server.
constexpr int ANSWER_MS = audio::testing::WINDOW_ANSWER_MS;

class OnlyTheStandIn : public FormOnServer {
protected:
    void SetUp() override
    {
        if (!audio::testing::testServerAvailable() || std::getenv("SONIVEX_TEST_NO_SINK") == nullptr)
            GTEST_SKIP() << "no server without a sink (tests/servers/with-test-server.sh --no-sink)";
        useServer();
    }

};

TEST_F(OnlyTheStandIn, TheDeviceCheckFindsNoDeviceAndATestPressFailsLikeAFailedOpen)
{
    EXPECT_EQ(audio::waveOutGetNumDevs(), 0u);
    showAndActivate();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string(ui::MSG_NO_DEVICE)});

    auto* test = control<QPushButton>("btn_noiseOnOff");
    test->click();
    EXPECT_TRUE(waitUntil([&] { return boxes.size() == 2; }, ANSWER_MS)) << "no message after the press";
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{std::string(ui::MSG_NO_DEVICE), std::string(ui::MSG_DEVICE_ERROR)}));
    const audio::WaveStream& stream = ui::noiseut1::state().stream;
    EXPECT_TRUE(stream.TestOn);
    EXPECT_EQ(test->text(), QString::fromUtf8(ui::TEST_ON_CAPTION.data()));
    EXPECT_EQ(stream.hWaveOut, audio::NULL_HWAVEOUT) << "a stream plays to the stand-in";
    EXPECT_EQ(stream.WaveBuf1, nullptr);

    // The way back: one press clears Test, the next fails the same way.
    test->click();
    EXPECT_FALSE(stream.TestOn);
    test->click();
    EXPECT_TRUE(waitUntil([&] { return boxes.size() == 3; }, ANSWER_MS));
    EXPECT_EQ(boxTexts().back(), ui::MSG_DEVICE_ERROR);
    EXPECT_EQ(stream.hWaveOut, audio::NULL_HWAVEOUT);
}

} // namespace
} // namespace sonivex::system
