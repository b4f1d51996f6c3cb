// Finding a recording's start in the signal: noise far into its sequence
// at any gain and polarity, a rate conversion, every tone at its phase, and
// a recording that is not there. The written frames come from the tests'
// own fill of the synthesis, not from the stream the locator reads.
#include "analyse/locate.h"

#include "recordings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <span>
#include <vector>

namespace sonivex::analyse {
namespace {

using pathcheck::test::heard;
using pathcheck::test::resampled;
using pathcheck::test::writtenFrames;
using synth::Signal;

constexpr std::size_t SECOND = synth::SAMPLE_RATE_HZ;
constexpr std::size_t STEREO = synth::CHANNELS;
constexpr std::size_t NINE_MINUTES = 9 * 60 * SECOND;
// Each take is twice as long as the probe cut from it, so that frames are left over after the
// probe's end, at a converted rate too.
constexpr std::size_t RECORDED_FRAMES = 2 * PROBE_FRAMES;

// Makes the take that starts at frame at: interleaved left and right floats, each channel times
// its own factor, a negative one inverting it. The caller must have written at least at +
// RECORDED_FRAMES frames, since subspan does not check its bounds.
std::vector<float> recordedFrom(std::span<const synth::Frame> written, std::size_t at, float left, float right)
{
    std::vector<float> r = heard(written.subspan(at, RECORDED_FRAMES));
    for (std::size_t i = 0; i < r.size(); i += 2) {
        r[i] *= left;
        r[i + 1] *= right;
    }
    return r;
}

TEST(Locator, FindsNoiseAtItsFrameAtAnyGainAndPolarity)
{
    // The last start but one lies 17 frames past nine minutes and its take needs all its frames
    // after that, hence two seconds more than nine minutes.
    const std::vector<synth::Frame> written = writtenFrames(Signal::Noise, NINE_MINUTES + 2 * SECOND);
    struct Case {
        std::size_t at;
        float left;
        float right;
    };
    // Frame 0 is a find like any other, which is why the optional is tested apart from its value.
    // The last case sets the channels a factor of 500 apart with opposite signs, so one gain for
    // both would not fit.
    const Case cases[] = {
        {0, 1.0f, 1.0f},
        {1'234'567, 0.01f, 0.01f},
        {NINE_MINUTES + 17, -0.5f, -0.5f},
        {NINE_MINUTES / 2, 0.5f, -0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from frame " << c.at << " at " << c.left << ", " << c.right);
        const std::optional<Probe> probe = probeOf(recordedFrom(written, c.at, c.left, c.right), STEREO, synth::SAMPLE_RATE_HZ, 0);
        ASSERT_TRUE(probe);
        const Located found = locate(*probe, Signal::Noise, 0, NINE_MINUTES + SECOND);
        ASSERT_TRUE(found.writtenFrame);
        EXPECT_EQ(*found.writtenFrame, c.at);
        EXPECT_GT(found.share, 0.999);
    }
}

TEST(Locator, FindsNoiseThroughARateConversionWithinAFrame)
{
    constexpr std::size_t AT = 3 * SECOND + 321;
    const std::vector<synth::Frame> written = writtenFrames(Signal::Noise, 5 * SECOND);
    const std::vector<float> recorded = heard(std::span(written).subspan(AT, RECORDED_FRAMES));
    // One rate lies below the written 44,100 Hz: at 32 kHz whatever the noise holds above 16 kHz
    // is lost. The share therefore has to clear only twice the locator's minimum, not 0.999.
    for (const std::uint32_t rateHz : {48'000u, 32'000u, 96'000u}) {
        SCOPED_TRACE(rateHz);
        const std::optional<Probe> probe = probeOf(resampled(recorded, rateHz), STEREO, rateHz, 0);
        ASSERT_TRUE(probe);
        const Located found = locate(*probe, Signal::Noise, 0, 5 * SECOND);
        ASSERT_TRUE(found.writtenFrame);
        // Converted samples fall between written frames, so one frame either way is accepted. The
        // casts turn a find one frame early into -1, where an unsigned difference would wrap.
        EXPECT_LE(std::abs(static_cast<long>(*found.writtenFrame) - static_cast<long>(AT)), 1L);
        EXPECT_GT(found.share, 2 * LOCATED_MIN_SHARE);
    }
}

TEST(Locator, FindsEveryToneAtAPhaseThatHoldsTheRecordedFrames)
{
    // Seven seconds in is outside the frames searched below, 22,050 up to but not including
    // 66,150. A tone repeats, so the locator has to answer with an earlier frame at the same
    // phase.
    constexpr std::size_t AT = 7 * SECOND + 5;
    for (const synth::SignalInfo& info : synth::SIGNALS) {
        if (info.rule == synth::Rule::Noise)
            continue;
        SCOPED_TRACE(info.renderName);
        const std::vector<synth::Frame> written = writtenFrames(info.signal, AT + RECORDED_FRAMES);
        const std::optional<Probe> probe = probeOf(recordedFrom(written, AT, 0.1f, 0.1f), STEREO, synth::SAMPLE_RATE_HZ, 0);
        ASSERT_TRUE(probe);
        const Located found = locate(*probe, info.signal, SECOND / 2, SECOND);
        ASSERT_TRUE(found.writtenFrame);
        EXPECT_GE(*found.writtenFrame, SECOND / 2);
        EXPECT_LT(*found.writtenFrame, SECOND / 2 + SECOND);
        // The frame number cannot be compared with AT, so the frames themselves are: the whole
        // probe has to be equal, sample for sample, at both places.
        for (std::size_t n = 0; n < PROBE_FRAMES; ++n)
            ASSERT_EQ(written[*found.writtenFrame + n], written[AT + n]) << "frame " << n << " of the probe";
    }
}

// A mono take is the written left alone: the antiphase tone's right, the
// left inverted, must not pull it to the inverted phase half a period on.
TEST(Locator, FindsAMonoTakeAtThePlaceOfTheWrittenLeft)
{
    constexpr std::size_t AT = 2 * SECOND + 11;
    for (const Signal s : {Signal::Noise, Signal::Sine1050Antiphase, Signal::Square441}) {
        SCOPED_TRACE(static_cast<int>(s));
        const std::vector<synth::Frame> written = writtenFrames(s, AT + RECORDED_FRAMES);
        const std::vector<float> stereo = recordedFrom(written, AT, 0.3f, 0.3f);
        std::vector<float> mono;
        // The floats are interleaved, so stepping by two lands on the left sample of each frame.
        for (std::size_t i = 0; i < stereo.size(); i += STEREO)
            mono.push_back(stereo[i]);
        const std::optional<Probe> probe = probeOf(mono, 1, synth::SAMPLE_RATE_HZ, 0);
        ASSERT_TRUE(probe);
        EXPECT_TRUE(probe->right.empty());
        const Located found = locate(*probe, s, 0, 3 * SECOND);
        ASSERT_TRUE(found.writtenFrame);
        EXPECT_GT(found.share, 0.999);
        // Only the left is compared, as the take holds nothing of the right. Half a period off,
        // the antiphase tone's left would have its sign reversed here.
        for (std::size_t n = 0; n < PROBE_FRAMES; ++n)
            ASSERT_EQ(written[*found.writtenFrame + n].left, written[AT + n].left) << "frame " << n;
    }
}

TEST(Locator, FindsNothingWhereTheRecordingIsNotInTheFramesSearched)
{
    const std::vector<synth::Frame> noise = writtenFrames(Signal::Noise, 3 * SECOND);
    const std::vector<synth::Frame> sine = writtenFrames(Signal::Sine1050, SECOND);
    struct Case {
        const char* what;
        std::vector<float> recording;
        Signal searched;
        std::size_t reach;
    };
    // The first recording is of the right noise but starts at frame 88,200, past the 44,100
    // searched. The other two are looked for in a signal they were not taken from.
    const Case cases[] = {
        {"noise from 2 s in, searched for 1 s", recordedFrom(noise, 2 * SECOND, 1.0f, 1.0f), Signal::Noise, SECOND},
        {"the sine, searched for in the noise", recordedFrom(sine, 0, 1.0f, 1.0f), Signal::Noise, 2 * SECOND},
        {"another noise, searched for in the sine", heard(writtenFrames(Signal::Noise, RECORDED_FRAMES, 12'345)),
         Signal::Sine1050, SECOND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Probe> probe = probeOf(c.recording, STEREO, synth::SAMPLE_RATE_HZ, 0);
        ASSERT_TRUE(probe);
        const Located found = locate(*probe, c.searched, 0, c.reach);
        // The message is evaluated only when the check fails, which is when writtenFrame has a
        // value to dereference.
        EXPECT_FALSE(found.writtenFrame) << "found at " << *found.writtenFrame;
        // A miss still reports its share.
        EXPECT_LT(found.share, 0.01);
    }
}

TEST(Locator, NeedsAProbesWorthOfFramesAfterTheFirstSound)
{
    EXPECT_EQ(probeSpan(synth::SAMPLE_RATE_HZ), PROBE_FRAMES);
    // 8,191 steps of 48,000/44,100 frames end 8,915.4 frames on.
    EXPECT_EQ(probeSpan(48'000), 8'917u);
    // These are 8,202 stereo frames: from frame 10 exactly 8,192 are left, from frame 11 one too
    // few. At 48 kHz even frame 0 is too late, since 8,917 are needed.
    const std::vector<float> frames(2 * (PROBE_FRAMES + 10), 0.25f);
    EXPECT_TRUE(probeOf(frames, STEREO, synth::SAMPLE_RATE_HZ, 10));
    EXPECT_FALSE(probeOf(frames, STEREO, synth::SAMPLE_RATE_HZ, 11));
    EXPECT_FALSE(probeOf(frames, STEREO, 48'000, 0));
}

} // namespace
} // namespace sonivex::analyse
