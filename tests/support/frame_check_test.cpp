// The frame check on small made-up recordings: each way a recording can part
// from the written frames is found and counted as what it is; a written frame
// is found again where the recording has shifted; bytes become frames.
#include "case_names.h"
#include "frame_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace sonivex::audio::testing {
namespace {

using synth::Frame;

// Long enough that every fault at AT leaves far more than the 64 matching frames checkFrames wants
// before it picks the track up again: even with 4096 frames cut out, 6904 still follow.
constexpr std::size_t WRITTEN = 20'000;
constexpr std::size_t LEAD_IN = 500; // silence before the sound starts
constexpr std::size_t AT = 9'000;    // where a fault is put

std::vector<Frame> written()
{
    return distinctFrames(WRITTEN);
}

std::vector<Frame> recordingOf(const std::vector<Frame>& w)
{
    // Silence on both sides makes the check find the first and last sound by itself. The lead-in
    // also gives a nonzero offset to verify, and the trailing silence must not be counted as a
    // gap.
    std::vector<Frame> r(LEAD_IN);
    r.insert(r.end(), w.begin(), w.end());
    r.insert(r.end(), LEAD_IN, Frame{});
    return r;
}

struct Fault {
    const char* name;
    std::function<void(std::vector<Frame>&)> apply; // on the recording
    // The expected FrameCheck counts, in frames except for gaps, which counts runs.
    std::size_t gaps, silent, lost, repeated, differing;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the fault's name when a
// case fails, instead of the raw bytes of the struct.
void PrintTo(const Fault& f, std::ostream* os)
{
    *os << f.name;
}

// Inserted and replacing silence differ only in what follows. After 300 inserted frames the
// recording goes on at written frame 9000, a shift of 0, so nothing is lost; after 300 replaced
// ones it goes on at 9300, a shift of +300, so 300 are lost as well as silent.
const Fault FAULTS[] = {
    {"none", [](std::vector<Frame>&) {}, 0, 0, 0, 0, 0},
    {"silence inserted", [](std::vector<Frame>& r) { r.insert(r.begin() + LEAD_IN + AT, 300, Frame{}); }, 1, 300, 0, 0, 0},
    {"frames replaced by silence",
     [](std::vector<Frame>& r) { std::fill_n(r.begin() + LEAD_IN + AT, 300, Frame{}); }, 1, 300, 300, 0, 0},
    {"frames lost", [](std::vector<Frame>& r) { r.erase(r.begin() + LEAD_IN + AT, r.begin() + LEAD_IN + AT + 4096); },
     0, 0, 4096, 0, 0},
    {"frames repeated",
     [](std::vector<Frame>& r) {
         // Copied out first, because a vector may not insert a range of its own elements. The
         // check then meets frame 8900 where 9000 was due, finds the shift of -100 and compares
         // those hundred frames a second time.
         const std::vector<Frame> again(r.begin() + LEAD_IN + AT - 100, r.begin() + LEAD_IN + AT);
         r.insert(r.begin() + LEAD_IN + AT, again.begin(), again.end());
     },
     0, 0, 0, 100, 0},
    {"one channel silent in place of its frames",
     [](std::vector<Frame>& r) {
         // Only the left channel goes to zero, so these frames are not silent() but still count as
         // a gap, which is judged per channel.
         for (std::size_t i = 0; i < 512; ++i)
             r[LEAD_IN + AT + i].left = 0;
     },
     1, 512, 512, 0, 0},
    {"one frame changed", [](std::vector<Frame>& r) { r[LEAD_IN + AT].left ^= 0x10; }, 0, 0, 0, 0, 1},
    {"the first frames lost", [](std::vector<Frame>& r) { r.erase(r.begin() + LEAD_IN, r.begin() + LEAD_IN + 50); },
     0, 0, 50, 0, 0},
};

class FrameCheckFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(FrameCheckFaults, FindsAndCountsEachDeparture)
{
    const Fault& f = GetParam();
    const std::vector<Frame> w = written();
    std::vector<Frame> r = recordingOf(w);
    f.apply(r);
    const FrameCheck c = checkFrames(r, w);
    EXPECT_TRUE(c.aligned);
    // Holds for lost first frames too: the offset comes from the first sound on each side, before
    // any shift is looked for, so the 50 missing frames show up as lost and not as an offset of
    // 450.
    EXPECT_EQ(c.offset, LEAD_IN) << "written frame 0 is where the recording's sound starts";
    EXPECT_EQ(c.gaps, f.gaps);
    // A fault makes at most one gap, and it comes before written frame AT.
    EXPECT_EQ(c.gapsAt, f.gaps ? std::vector<std::size_t>{AT} : std::vector<std::size_t>{});
    EXPECT_EQ(c.silentFrames, f.silent);
    EXPECT_EQ(c.lostFrames, f.lost);
    EXPECT_EQ(c.repeatedFrames, f.repeated);
    EXPECT_EQ(c.differing, f.differing);
    EXPECT_FALSE(c.lostTrack);
    // Compared as a std::string, since comparing the pointers would not compare the text.
    EXPECT_EQ(c.clean(), std::string(f.name) == "none");
    EXPECT_EQ(c.writtenReached, WRITTEN) << "followed to the end";
}

INSTANTIATE_TEST_SUITE_P(Recordings, FrameCheckFaults, ::testing::ValuesIn(FAULTS),
                         [](const auto& info) { return sonivex::testing::caseName(info.param.name); });

// A graph dropout: whole cycles of silence, played late or in place of
// frames it then skips; everything else is not one.
TEST(FrameCheck, OnlyWholeCyclesOfSilenceAreGraphDropouts)
{
    constexpr std::size_t CYCLE = 512;
    // Works the position out afresh at each call, because an insert or erase invalidates earlier
    // iterators into the recording.
    const auto at = [](std::vector<Frame>& r) { return r.begin() + LEAD_IN + AT; };
    struct Case {
        const char* name;
        std::function<void(std::vector<Frame>&)> apply;
        bool dropout;
    };
    // The limit on lost frames is the silent ones plus one cycle per gap. One silent cycle and one
    // skipped lose 1024 frames, just within 512 + 512; skipping two loses 1536 and fails. With no
    // gap the limit is 0, so a bare loss fails even at exactly one cycle.
    const Case cases[] = {
        {"nothing", [](std::vector<Frame>&) {}, true},
        {"a cycle of silence, the frames delayed", [&](std::vector<Frame>& r) { r.insert(at(r), CYCLE, Frame{}); }, true},
        {"two cycles in place of frames", [&](std::vector<Frame>& r) { std::fill_n(at(r), 2 * CYCLE, Frame{}); }, true},
        {"a cycle of silence, then a cycle skipped to catch up",
         [&](std::vector<Frame>& r) {
             std::fill_n(at(r), CYCLE, Frame{});
             r.erase(at(r) + CYCLE, at(r) + 2 * CYCLE);
         },
         true},
        {"less than a cycle", [&](std::vector<Frame>& r) { r.insert(at(r), CYCLE - 1, Frame{}); }, false},
        {"more lost than silent",
         [&](std::vector<Frame>& r) {
             std::fill_n(at(r), CYCLE, Frame{});
             r.erase(at(r) + CYCLE, at(r) + 3 * CYCLE);
         },
         false},
        {"frames lost without silence", [&](std::vector<Frame>& r) { r.erase(at(r), at(r) + CYCLE); }, false},
        {"frames repeated",
         [&](std::vector<Frame>& r) {
             const std::vector<Frame> again(at(r) - CYCLE, at(r));
             r.insert(at(r), again.begin(), again.end());
         },
         false},
        {"a frame changed", [&](std::vector<Frame>& r) { at(r)->left ^= 0x10; }, false},
    };
    const std::vector<Frame> w = written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Frame> r = recordingOf(w);
        c.apply(r);
        EXPECT_EQ(onlyGraphDropouts(checkFrames(r, w), CYCLE), c.dropout);
    }
}

// A dropout passes only where the graph may drop out, and only while the
// stream never ran dry; an underrun fails even a clean recording.
TEST(FrameCheck, HeardExactlyAllowsGraphDropoutsOnlyWhereTheGraphDropsOutAndTheStreamNeverRanDry)
{
    const std::vector<Frame> w = written();
    const std::vector<Frame> clean = recordingOf(w);
    std::vector<Frame> dropped = clean;
    // Exactly one cycle of the length whyNotHeardExactly tests for; a run that is not a multiple
    // of it would be refused even where dropouts are allowed.
    dropped.insert(dropped.begin() + LEAD_IN + AT, GRAPH_CYCLE_FRAMES, Frame{});
    struct Case {
        const char* name;
        // A reference, so the recordings must outlive the table.
        const std::vector<Frame>& recorded;
        std::uint32_t underruns;
        bool graphMayDropOut;
        bool exact;
    };
    const Case cases[] = {
        {"clean", clean, 0, false, true},
        {"clean, but the stream ran dry", clean, 1, true, false},
        {"a graph dropout where the graph drops out", dropped, 0, true, true},
        {"a graph dropout where none happens", dropped, 0, false, false},
        {"a graph dropout and the stream ran dry", dropped, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(whyNotHeardExactly(checkFrames(c.recorded, w), c.underruns, c.graphMayDropOut).empty(), c.exact);
    }
}

TEST(FrameCheck, ARecordingOfSomethingElseIsNotClean)
{
    const std::vector<Frame> w = written();
    // The same frames backwards: sound lines up at the start, but no run of 64 matches at any
    // shift. Each frame is stepped over as differing until the 101st makes the check give up.
    std::vector<Frame> other(w.rbegin(), w.rend());
    const FrameCheck c = checkFrames(recordingOf(other), w);
    EXPECT_TRUE(c.lostTrack);
    EXPECT_FALSE(c.clean());
}

// Many graph dropouts fill the notes; where the frames began to differ is
// still told, with the frames around it, recorded beside written.
TEST(FrameCheck, TheFirstDifferenceIsNotedWithItsFramesAfterManyDropouts)
{
    const std::vector<Frame> w = written();
    std::vector<Frame> r = recordingOf(w);
    // Each dropout writes two notes, one for the gap and one for the 8 frames lost, so 40 of them
    // overrun the 30 notes kept. They start 100 frames apart, which leaves 92 frames of sound
    // between them, enough for the 64-frame match, and end well before AT.
    constexpr std::size_t DROPOUTS = 40;
    constexpr std::size_t DROPOUT_FRAMES = 8;
    for (std::size_t k = 0; k < DROPOUTS; ++k)
        std::fill_n(r.begin() + LEAD_IN + 100 * (k + 1), DROPOUT_FRAMES, Frame{});
    // Then one channel is inverted while the other goes on. (One channel
    // silent is a dropout of that channel, as PipeWire plays them.)
    for (std::size_t i = LEAD_IN + AT; i < r.size(); ++i)
        r[i].right = static_cast<std::int16_t>(-r[i].right);
    const FrameCheck c = checkFrames(r, w);
    ASSERT_EQ(c.gaps, DROPOUTS);
    ASSERT_GT(c.differing, 0U);
    const auto has = [&c](const std::string& text) {
        return std::any_of(c.notes.begin(), c.notes.end(),
                           [&text](const std::string& n) { return n.find(text) != std::string::npos; });
    };
    // The notes are full by now, so this one is there only because the first difference is kept
    // regardless of the limit.
    EXPECT_TRUE(has("differs from written frame " + std::to_string(AT)));
    const Frame first = w[AT];
    EXPECT_TRUE(has("[" + std::to_string(first.left) + "," + std::to_string(-first.right) + "]"))
        << "the recorded frame, its right channel inverted";
    EXPECT_TRUE(has("[" + std::to_string(first.left) + "," + std::to_string(first.right) + "]"))
        << "the written frame beside it";
}

TEST(FrameCheck, SilenceAloneIsNotClean)
{
    // With no sound found, checkFrames returns before it works out the last frame of sound, and
    // everything keeps its default.
    const FrameCheck c = checkFrames(std::vector<Frame>(1000), written());
    EXPECT_FALSE(c.aligned);
    EXPECT_FALSE(c.clean());
}

TEST(FrameCheck, AStopCutsTheTailShortAndReachesOnlyWhatWasHeard)
{
    const std::vector<Frame> w = written();
    // The comparison ends at the last recorded sound, so the 5000 frames never played are not
    // counted as lost; writtenReached tells how far it got.
    std::vector<Frame> r = recordingOf(std::vector<Frame>(w.begin(), w.end() - 5000));
    const FrameCheck c = checkFrames(r, w);
    EXPECT_TRUE(c.clean());
    EXPECT_EQ(c.writtenReached, WRITTEN - 5000);
}

TEST(FrameCheck, LocatesAWrittenFrameBehindLostFramesOnlyWithinReach)
{
    const std::vector<Frame> w = written();
    std::vector<Frame> r = recordingOf(w);
    r.erase(r.begin() + LEAD_IN + 100, r.begin() + LEAD_IN + 400); // 300 frames lost before the change
    // Where the frame would be had nothing been lost; the 300 lost frames put it at 9200 instead
    // of 9500.
    const std::size_t hint = LEAD_IN + AT;
    EXPECT_EQ(locateFrame(r, w, AT, hint, 1000), hint - 300);
    // The reach is inclusive: 300 would just find the frame, 299 stops one short.
    EXPECT_FALSE(locateFrame(r, w, AT, hint, 299).has_value()) << "beyond the reach";
    // A reach of 0 tries the hint alone. The pattern covers written frames 20 to 83, all ahead of
    // the loss at 100.
    EXPECT_EQ(locateFrame(r, w, 20, LEAD_IN + 20, 0), LEAD_IN + 20) << "before the loss nothing moved";
    const std::vector<Frame> silence(WRITTEN);
    EXPECT_FALSE(locateFrame(recordingOf(silence), silence, AT, hint, 1000).has_value())
        << "silence matches everywhere and says nothing";
}

TEST(FrameCheck, BytesAreLittleEndianSamplesLeftFirst)
{
    // 0x01, 0x80 is 0x8001, or -32767 as a signed sample; read the other way round it would be
    // 384. Nine bytes make two whole frames of four.
    const std::vector<std::uint8_t> bytes{0x01, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFE, 0xFF, 0x12};
    EXPECT_EQ(framesOf(bytes), (std::vector<Frame>{{-32'767, 32'767}, {0, -2}})) << "the odd byte is no frame";
}

} // namespace
} // namespace sonivex::audio::testing
