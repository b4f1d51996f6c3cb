// The pure translations the PulseAudio backend relies on.
#include "audio/pulse/play_queue.h"
#include "audio/pulse/graph_rate_judge.h"
#include "audio/pulse/mapping.h"
#include "audio/pulse/server_state.h"
#include "audio/wave_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace sonivex::audio {
namespace {

// Each half of the packed volume is divided by 0xFFFF to get a linear gain, then converted to
// libpulse's own volume scale. Traced for 0x40008000: the low half 0x8000 gives left about 0.5,
// the high half 0x4000 gives right about 0.25.
TEST(PulseMapping, WaveVolumeHalvesBecomeLinearChannelVolumes)
{
    struct Case {
        std::uint32_t wave;
        double left, right;
    };
    // The rows with unequal halves are the ones that catch swapped channels; equal halves would
    // pass either way.
    const Case cases[] = {
        {0xFFFFFFFFu, 1.0, 1.0},
        {0x00000000u, 0.0, 0.0},
        {0x0000FFFFu, 1.0, 0.0}, // left is the low half
        {0xFFFF0000u, 0.0, 1.0},
        {0x40008000u, 0x8000 / 65535.0, 0x4000 / 65535.0},
        {0xAFFFAFFFu, 0xAFFF / 65535.0, 0xAFFF / 65535.0},
        {0x00010001u, 1 / 65535.0, 1 / 65535.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.wave);
        const pa_cvolume cv = streamVolume(c.wave);
        ASSERT_EQ(cv.channels, 2);
        // libpulse's software volumes are cubic, so a linear 0.5 is about 79 % of PA_VOLUME_NORM,
        // not half of it. Comparing with a plain fraction of PA_VOLUME_NORM would fail for
        // everything between silence and full.
        EXPECT_EQ(cv.values[0], pa_sw_volume_from_linear(c.left));
        EXPECT_EQ(cv.values[1], pa_sw_volume_from_linear(c.right));
    }
    // The two ends are checked against libpulse's constants directly, so they hold without leaning
    // on the conversion used for the expected values above.
    EXPECT_EQ(streamVolume(0xFFFFFFFFu).values[0], PA_VOLUME_NORM) << "full is exactly unity";
    EXPECT_EQ(streamVolume(0).values[1], PA_VOLUME_MUTED);
}

TEST(PulseMapping, OnlyTheStandInSinkIsLeftOut)
{
    EXPECT_TRUE(isStandInSink("auto_null"));
    // Near misses: the match must be on the whole name, since a prefix test would also take
    // "auto_null.2".
    for (const char* name : {"nullsink", "alsa_output.pci-0000_00_1f.3.analog-stereo", "auto_null.2", ""})
        EXPECT_FALSE(isStandInSink(name)) << name;
}

// A newer server may send what this libpulse has no name for; the report
// must then say it does not know, and a nameless sink must not be taken.
TEST(PulseMapping, WhatTheServerSaysOfASinkIsCheckedBeforeItIsKept)
{
    EXPECT_EQ(sampleFormatName(PA_SAMPLE_S16LE), "s16le");
    EXPECT_EQ(sampleFormatName(PA_SAMPLE_FLOAT32LE), "float32le");
    // PA_SAMPLE_MAX is one past the last format libpulse knows, so it catches an off-by-one in the
    // range check; the other two lie below and far above the range.
    for (const auto unknown : {PA_SAMPLE_INVALID, static_cast<pa_sample_format_t>(PA_SAMPLE_MAX),
                               static_cast<pa_sample_format_t>(1000)})
        EXPECT_EQ(sampleFormatName(unknown), "") << unknown;

    // Zeroed, so name and description start as null pointers. Index and sample spec are filled in
    // before the first check, which leaves the missing name as the only reason for refusal.
    pa_sink_info info{};
    info.index = 3;
    info.sample_spec = {PA_SAMPLE_FLOAT32LE, 48'000, 2};
    EXPECT_FALSE(sinkFactsFrom(info)) << "a sink without a name";
    info.name = "nullsink";
    const auto named = sinkFactsFrom(info);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "nullsink");
    EXPECT_EQ(named->description, "nullsink") << "without a description, the name stands in";
    info.description = "Null Output";
    EXPECT_EQ(sinkFactsFrom(info)->description, "Null Output");
}

TEST(PulseMapping, APlayableFormatIsSixteenBitLittleEndianStereoAtItsRate)
{
    // The highest rate the program accepts is included so that its own limit stays within what
    // libpulse calls valid.
    for (const std::uint32_t rate : {44'100u, 48'000u, MAX_SAMPLE_RATE_HZ}) {
        const pa_sample_spec sampleFormat = pulseSampleFormat(pcmFormat(rate, PLAYABLE_BITS, PLAYABLE_CHANNELS));
        EXPECT_EQ(sampleFormat.format, PA_SAMPLE_S16LE);
        EXPECT_EQ(sampleFormat.rate, rate);
        EXPECT_EQ(sampleFormat.channels, 2);
        EXPECT_TRUE(pa_sample_spec_valid(&sampleFormat)) << rate;
    }
}

TEST(PulseMapping, RequestedBufferIsTheMeasuredGaplessSet)
{
    // In bytes, at 4 per frame: the target of 36,864 is 9,216 frames, about 209 ms at 44.1 kHz.
    // Playback starts once prebuf, 4,096 frames, is queued. A maxlength of all ones leaves the
    // limit to the server.
    const pa_buffer_attr a = requestedBufferAttr();
    EXPECT_EQ(a.tlength, 36'864u);
    EXPECT_EQ(a.minreq, 8'192u);
    EXPECT_EQ(a.prebuf, 16'384u);
    EXPECT_EQ(a.maxlength, static_cast<std::uint32_t>(-1));
}

TEST(PulseMapping, ReadPositionIsWhatWasAskedForBeyondTheTarget)
{
    struct Case {
        std::uint64_t written, requested;
        std::uint32_t target;
        std::uint64_t expected;
    };
    // The expected value is written + requested - target, held at zero. Second row: 32,768 +
    // 12,940 - 28,044 = 17,664. In the last row 100 - 28,044 would wrap round in unsigned
    // arithmetic, so the clamp has to come before the subtraction or replace it.
    const Case cases[] = {
        {0, 28'044, 28'044, 0},            // the first request: nothing read yet
        {32'768, 12'940, 28'044, 17'664},  // one chunk past the first buffer
        {32'768, 0, 28'044, 4'724},        // written beyond the target
        {131'072, 28'044, 28'044, 131'072}, // all read, the server asks for a full buffer
        {100, 0, 28'044, 0},               // never below zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(readPositionAtRequest(c.written, c.requested, c.target), c.expected)
            << c.written << " " << c.requested;
}

TEST(PulseMapping, HeadersGoBackAtMostOneReadStepEarly)
{
    // The lead is the smaller of the minimum request and the last read step, so a step of 8,820 is
    // cut to 8,192.
    EXPECT_EQ(doneLead(8'192, 0), 0u) << "nothing read yet: no lead";
    EXPECT_EQ(doneLead(8'192, 1'024), 1'024u) << "small steps: little lead";
    EXPECT_EQ(doneLead(8'192, 8'820), 8'192u) << "never beyond the minimum request";
}

TEST(PlayQueueTest, HandsBackHeadersOnceTheirLastByteIsRead)
{
    // The headers stay zeroed because the queue takes each length from push, not from
    // dwBufferLength. Ends are running totals: a at 100, b at 100, c at 150.
    WaveHdr a{}, b{}, c{};
    PlayQueue q;
    q.push(&a, 100);
    q.push(&b, 0);
    q.push(&c, 50);
    EXPECT_EQ(q.written(), 150u);
    EXPECT_EQ(q.headEnd(), 100u);
    EXPECT_TRUE(q.playedUpTo(99).empty());
    // The end itself counts as read: 99 releases nothing, 100 releases a, and b with it.
    EXPECT_EQ(q.playedUpTo(100), (std::vector<WaveHdr*>{&a, &b})) << "an empty buffer ends where the one before does";
    EXPECT_EQ(q.headEnd(), 150u);
    EXPECT_TRUE(q.playedUpTo(10).empty()) << "a stale position hands back nothing";
    // A header that was handed back may be queued again; its new end is 150 + 10 = 160, counted on
    // from everything written before.
    q.push(&a, 10);
    EXPECT_EQ(q.playedUpTo(q.written()), (std::vector<WaveHdr*>{&c, &a})) << "a reset hands back all written";
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.headEnd().has_value());
    EXPECT_EQ(q.written(), 160u) << "the count runs on across a reset";
}

TEST(PulseMapping, DeviceVolumeIsItsLoudestChannelInPercentAndFullOnlyWhenEveryChannelIs)
{
    struct Case {
        std::vector<pa_volume_t> channels;
        std::uint32_t percent;
        bool full;
    };
    // The percentage comes from the loudest channel alone, while full needs every channel at
    // exactly PA_VOLUME_NORM. Amplification therefore reports 150 % and still is not full, because
    // it changes the samples too.
    const Case cases[] = {
        {{PA_VOLUME_NORM, PA_VOLUME_NORM}, 100, true},
        {{PA_VOLUME_NORM}, 100, true},
        {{PA_VOLUME_NORM - 1, PA_VOLUME_NORM}, 100, false}, // rounds to 100, yet scales one channel
        {{PA_VOLUME_NORM * 3 / 10, PA_VOLUME_NORM / 2}, 50, false},
        {{PA_VOLUME_NORM * 3 / 2, PA_VOLUME_NORM * 3 / 2}, 150, false},
        {{PA_VOLUME_MUTED, PA_VOLUME_MUTED}, 0, false},
    };
    for (const Case& c : cases) {
        pa_cvolume v;
        // Init must come first: it resets the channel count to zero and would wipe a count set
        // earlier.
        pa_cvolume_init(&v);
        v.channels = static_cast<std::uint8_t>(c.channels.size());
        std::copy(c.channels.begin(), c.channels.end(), v.values);
        SCOPED_TRACE(c.channels.front());
        EXPECT_EQ(volumePercent(v), c.percent);
        EXPECT_EQ(volumeIsFull(v), c.full);
    }
}

TEST(PulseMapping, PipeWireIsKnownByItsPulseServersName)
{
    // Two different versions, so recognition can't hang on one release number.
    EXPECT_TRUE(isPipeWireServer("PulseAudio (on PipeWire 0.3.65)"));
    EXPECT_TRUE(isPipeWireServer("PulseAudio (on PipeWire 1.0.5)"));
    EXPECT_FALSE(isPipeWireServer("pulseaudio"));
    EXPECT_FALSE(isPipeWireServer(""));
}

// Read sizes as PipeWire's pulse server made them: at a graph of the
// stream's rate whole cycles, at 48 kHz what the resampler needed. One odd
// read (a start, an underrun) must not make a judgement.
TEST(PulseMapping, GraphRateIsJudgedOnlyFromReadsThatAgree)
{
    using enum OutputPath::GraphRate;
    constexpr std::uint32_t FRAME = 4;
    constexpr std::uint64_t WHOLE = 8192;
    struct Case {
        const char* name;
        std::vector<std::uint64_t> reads;
        OutputPath::GraphRate verdict;
    };
    // Whole reads are 8,192 / 4 = 2,048 frames; uneven ones such as 15,052 / 4 = 3,763 are not. Of
    // eight reads, one uneven is forgiven, two leave the matter open and four decide for another
    // rate. Seven reads are too few even when all are uneven. In the last row, counting the empty
    // reads as whole would wrongly give StreamRate.
    const Case cases[] = {
        {"44.1 kHz graph", {WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE}, StreamRate},
        {"48 kHz graph", {15052, 15056, 15184, 15052, 15056, 15052, 15184, 15052}, OtherRate},
        {"one uneven read among whole ones", {WHOLE, WHOLE, 15056, WHOLE, WHOLE, WHOLE, WHOLE, WHOLE}, StreamRate},
        {"two uneven reads among many whole ones", {WHOLE, 15056, WHOLE, WHOLE, WHOLE, 15052, WHOLE, WHOLE}, NotSeen},
        {"half uneven", {WHOLE, 15056, WHOLE, 15052, WHOLE, 15184, WHOLE, 15052}, OtherRate},
        {"too few reads to say", {15052, 15056, 15184, 15052, 15056, 15052, 15184}, NotSeen},
        {"empty reads say nothing", {0, 0, 0, 0, 0, 0, 0, 15052}, NotSeen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new judge for each case, since it gathers reads and an earlier case's would sway the
        // verdict.
        GraphRateJudge judge(FRAME);
        for (const std::uint64_t bytes : c.reads)
            judge.observeRead(bytes);
        EXPECT_EQ(judge.verdict(), c.verdict);
    }
}

} // namespace
} // namespace sonivex::audio
