// The device check at activation and the format chooser call, on the virtual
// device with a chooser that records how it was called.
#include "virtual_device.h"

#include "audio/device_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace sonivex::audio {
namespace {

constexpr CheckNotice NOTICE = CheckNotice::FormatNotice;
constexpr CheckNotice WAVEAUDIO_NOTICE = CheckNotice::WaveFormatNotice;
constexpr CheckNotice NO_DEVICE = CheckNotice::NoDevice;
constexpr CheckNotice FORMAT_ERROR = CheckNotice::FormatError;
constexpr char TITLE[] = "the window's title for the chooser";

// One log of everything in the order it happened: the window's label and
// notices, the device's calls and the chooser.
class CheckTest : public ::testing::Test, public DeviceCheckHost {
protected:
    // Installs this fixture's device and a recording chooser for the code under test. Both refer
    // to the fixture itself, so the destructor has to take them out again.
    CheckTest()
    {
        setWaveBackend(&device);
        setFormatChooser([this](FormatChoose* fc) {
            // Device calls made before the chooser opened must enter the log ahead of it.
            syncDeviceCalls();
            events.push_back("chooser");
            seen = *fc;
            // The copied struct still points at the caller's format, which can change later, so
            // the format's contents are copied here, before the write below.
            formatAtChooser = *fc->pwfx;
            // Writing through the pointer stands for the user's choice; with chooserWrites empty
            // the caller's format stays as it was. The write does not depend on chooserResult, so
            // a test can combine a changed format with a failure.
            if (chooserWrites)
                std::memcpy(fc->pwfx, &*chooserWrites, sizeof(WaveFormatEx));
            return chooserResult;
        });
    }
    ~CheckTest() override
    {
        // Runs before the members are destroyed, so the backend and chooser are withdrawn while
        // the device and the captured fixture still exist.
        setFormatChooser(nullptr);
        setWaveBackend(nullptr);
    }

    int levelPosition() override { return position; }
    void setLevelLabel(std::string_view text) override
    {
        syncDeviceCalls();
        events.push_back("label " + std::string(text));
    }
    void showNotice(CheckNotice notice) override
    {
        syncDeviceCalls();
        events.push_back("box");
        notices.push_back(notice);
    }
    void* ownerWindow() override { return &ownerToken; }
    const char* chooserTitle() override { return TITLE; }

    std::vector<std::string> log()
    {
        // Picks up device calls made after the last label, box or chooser event, which no other
        // hook would have copied.
        syncDeviceCalls();
        return events;
    }

    void syncDeviceCalls()
    {
        // The device keeps its own call list, and seenCalls marks how much of it is already in
        // events, so a call is copied once. If GetVolume and SetVolume happen before a notice,
        // showNotice first appends those two and then "box", which restores the real order.
        for (; seenCalls < device.calls().size(); ++seenCalls)
            events.emplace_back(waveOpName(device.calls()[seenCalls].op));
    }

    VirtualWaveDevice device;
    OutputLevel level;
    DeviceCheck check;
    // Nonsense in every field, so a field the check fails to fill shows up in the comparison with
    // the fixed format.
    WaveFormatEx pcmFormat{0x7777, 7, 7, 7, 7, 7, 7};
    int position = 0;
    // Just its address matters, as a recognisable owner window pointer.
    int ownerToken = 0;
    MMRESULT chooserResult = MMSYSERR_NOERROR;
    std::optional<WaveFormatEx> chooserWrites;

    std::vector<std::string> events;
    std::vector<CheckNotice> notices;
    std::optional<FormatChoose> seen;
    WaveFormatEx formatAtChooser{};
    std::size_t seenCalls = 0;
};

TEST_F(CheckTest, WithADevicePresetsThenNoticeThenChooser)
{
    // A stored level set by the test shows that the old volume is read before the preset replaces
    // it: SavedVolume must be 0x40004000 while the device ends at the preset.
    device.setStoredVolume(0, 0x40004000);
    check.TestSound(*this, level, pcmFormat);

    const std::vector<std::string> expected = {"label 0", "GetNumDevs", "GetVolume", "SetVolume", "box", "chooser"};
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(notices, std::vector{NOTICE});
    EXPECT_EQ(level.SavedVolume, 0x40004000u);
    EXPECT_EQ(device.volume(0), PRESET_VOLUME);
}

// A bar moved before the first activation (a window shown but not yet
// active still takes the wheel) keeps its level: the preset is the bar's.
TEST_F(CheckTest, ABarMovedBeforeTheCheckKeepsItsLabelAndItsLevel)
{
    position = 37;
    check.TestSound(*this, level, pcmFormat);
    EXPECT_EQ(log().front(), "label 37");
    EXPECT_EQ(device.volume(0), bothChannels(levelVolumeFor(37)));
}

TEST_F(CheckTest, WithoutADeviceOnlySaysSo)
{
    // With a count of 0 the log ends after GetNumDevs and the box: no volume is read, so
    // SavedVolume keeps its 0, and the chooser is not reached, so seen stays empty.
    device.setDeviceCount(0);
    check.TestSound(*this, level, pcmFormat);
    EXPECT_EQ(log(), (std::vector<std::string>{"label 0", "GetNumDevs", "box"}));
    EXPECT_EQ(notices, std::vector{NO_DEVICE});
    EXPECT_EQ(level.SavedVolume, 0u);
    EXPECT_FALSE(seen.has_value());
}

TEST_F(CheckTest, ChooserStartsOnTheFixedFormatOwnedByTheWindow)
{
    check.TestSound(*this, level, pcmFormat);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->cbStruct, sizeof(FormatChoose));
    EXPECT_EQ(seen->fdwStyle, 0x40u);
    EXPECT_EQ(seen->hwndOwner, &ownerToken);
    EXPECT_EQ(seen->pwfx, &pcmFormat);
    // The format's size in bytes: two 16-bit fields, two 32-bit fields and three more 16-bit
    // fields, 4 + 8 + 6 = 18.
    EXPECT_EQ(seen->cbwfx, 18u);
    EXPECT_EQ(seen->pszTitle, TITLE) << "the window's own title";
    const WaveFormatEx fixed = fixedPcmFormat();
    // Compares the bytes as they were when the chooser was entered, so the fill has to come before
    // the call.
    EXPECT_EQ(std::memcmp(&formatAtChooser, &fixed, sizeof fixed), 0) << "the earlier format was not undone";
}

struct ChooserOutcome {
    const char* name;
    MMRESULT result;
    // What must follow the format notice; empty when the chooser's result calls for no further
    // box.
    std::vector<CheckNotice> noticesAfterNotice;
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of raw bytes.
void PrintTo(const ChooserOutcome& o, std::ostream* os)
{
    *os << o.name;
}

class ChooserOutcomes : public CheckTest, public ::testing::WithParamInterface<ChooserOutcome> {};

TEST_P(ChooserOutcomes, OnlyANonZeroResultIsReported)
{
    chooserResult = GetParam().result;
    // The chooser changes the format in all three cases, the cancelled and failed ones included,
    // so the result code alone can account for the extra notice.
    chooserWrites = WaveFormatEx{WAVE_FORMAT_PCM, 1, 22'050, 44'100, 2, 16, 0};
    check.TestSound(*this, level, pcmFormat);
    std::vector<CheckNotice> expected = {NOTICE};
    expected.insert(expected.end(), GetParam().noticesAfterNotice.begin(), GetParam().noticesAfterNotice.end());
    EXPECT_EQ(notices, expected);
    // A further notice puts "box" after "chooser" in the log; without one the chooser is the last
    // event.
    EXPECT_EQ(log().back(), GetParam().noticesAfterNotice.empty() ? "chooser" : "box");
}

INSTANTIATE_TEST_SUITE_P(
    Results, ChooserOutcomes,
    ::testing::Values(ChooserOutcome{"Confirmed", MMSYSERR_NOERROR, {}},
                      ChooserOutcome{"Cancelled", ACMERR_CANCELED, {FORMAT_ERROR}},
                      ChooserOutcome{"Failed", MMSYSERR_ERROR, {FORMAT_ERROR}}),
    [](const ::testing::TestParamInfo<ChooserOutcome>& info) { return std::string(info.param.name); });

TEST_F(CheckTest, ChooserIsRefilledAfterAnEarlierRunChangedTheFormat)
{
    // The first run leaves 8,000 Hz mono in pcmFormat. The second must show the chooser 44,100 Hz
    // stereo, which proves that the fixed format is filled in at every call and not just the
    // first.
    chooserWrites = WaveFormatEx{WAVE_FORMAT_PCM, 1, 8'000, 16'000, 2, 16, 0};
    check.ChooseWaveFormat(*this, pcmFormat);
    EXPECT_EQ(pcmFormat.nSamplesPerSec, 8'000u) << "the chooser writes its choice back";
    chooserWrites.reset();
    check.ChooseWaveFormat(*this, pcmFormat);
    EXPECT_EQ(formatAtChooser.nSamplesPerSec, 44'100u);
    EXPECT_EQ(formatAtChooser.nChannels, 2);
}

class WaveFormatCommand : public CheckTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(WaveFormatCommand, ShowsTheSecondWordingThenTheChooserWithoutChecking)
{
    device.setDeviceCount(GetParam());
    // A position other than 0 would appear as "label 12" if this command touched the label. The
    // expected log has neither a label nor GetNumDevs, with or without a device.
    position = 12;
    check.WaveFormat(*this, pcmFormat);
    EXPECT_EQ(log(), (std::vector<std::string>{"box", "chooser"}));
    EXPECT_EQ(notices, std::vector{WAVEAUDIO_NOTICE});
}

INSTANTIATE_TEST_SUITE_P(DeviceCount, WaveFormatCommand, ::testing::Values(0u, 1u), [](const auto& info) {
    return std::string(info.param == 0 ? "WithoutADevice" : "WithADevice");
});

} // namespace
} // namespace sonivex::audio
