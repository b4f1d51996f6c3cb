// Known frames of every signal from a fresh start, of the literal fill. The
// fast fill equals it buffer for buffer from a fresh selection of every
// signal (identity_test.cpp), so these frames hold for it too.
#include "synth_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace sonivex::synth::test {
namespace {

// Pins the literal fill to hard-coded samples: the noise sequence, the opening frames and peaks of
// the tones, and the run lengths of the square. The fill under test arrives as a NamedFill
// parameter. The tone tests go through firstFrames, which selects the signal on a new generator
// and fills as many buffers as needed, while the noise test drives a generator directly so that it
// can look at the state between fills.
class EveryFill : public ::testing::TestWithParam<NamedFill> {
};

INSTANTIATE_TEST_SUITE_P(Fills, EveryFill, ::testing::Values(NamedFill{"reference", FillBufferReference}), fillName);

TEST_P(EveryFill, FirstNoiseBufferFromStateOne)
{
    Generator g;
    Buffer b{};
    GetParam().fill(g, checksFor(Signal::Noise), b.data());
    // The first draw from state 1 is 0x15A, and 346 - 32768 = -32422. Both channels carry the same
    // draw; stored low byte first, 0x815A becomes 5A 81.
    const std::int16_t expected[] = {-32422, -5986, -27256, -1252};
    for (std::size_t f = 0; f < std::size(expected); ++f) {
        EXPECT_EQ(frameAt(b, f).left, expected[f]) << f;
        EXPECT_EQ(frameAt(b, f).right, expected[f]) << f;
    }
    EXPECT_EQ((std::vector<std::uint8_t>{b[0], b[1], b[2], b[3]}), (std::vector<std::uint8_t>{0x5A, 0x81, 0x5A, 0x81}));
    // The second fill goes on from the random state the first one left, so it opens with a new
    // value instead of repeating -32422.
    GetParam().fill(g, checksFor(Signal::Noise), b.data());
    EXPECT_EQ(frameAt(b, 0).left, -15487);
    EXPECT_EQ(g.FreqL, 0);
    EXPECT_EQ(g.PhaseL, 0.0);
    EXPECT_EQ(g.PhaseR, 0.0);
}

// The length of left sets how many frames are rendered and compared, so a right that is not empty
// must be at least as long.
struct Opening {
    Signal signal;
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right; // empty: same as left
};

TEST_P(EveryFill, OpeningFramesOfEachTone)
{
    // Frame 1 of the 60 and 7000 Hz mix shows the 4:1 rule: the tones give 280 and 27525, and 4 *
    // (280 / 5) + 27525 / 5 = 224 + 5505 = 5729. In antiphase, 25619 meets -25618 because
    // HALF_TURN is a little less than pi.
    const Opening openings[] = {
        {Signal::Sine1050, {0, 4883, 9658, 14217, 18458, 22287, 25619, 28377, 30502, 31946, 32676, 32676}, {}},
        {Signal::Sine1050Antiphase, {0, 4883, 9658, 14217, 18458, 22287, 25619},
         {0, -4883, -9658, -14217, -18458, -22287, -25618}},
        {Signal::Imd60_7000, {0, 5729, 6421, 1648, -4017, -5188}, {}},
        {Signal::Imd5000_6000, {0, 23070, 32435, 22763, 224, -21521}, {}},
        {Signal::Imd8000_9000, {0, 30591, 21375, -15113, -31173, -6940}, {}},
    };
    for (const Opening& o : openings) {
        const std::vector<Frame> frames = firstFrames(o.signal, o.left.size(), GetParam().fill);
        const std::vector<std::int16_t>& right = o.right.empty() ? o.left : o.right;
        for (std::size_t f = 0; f < o.left.size(); ++f) {
            EXPECT_EQ(frames[f].left, o.left[f]) << static_cast<int>(o.signal) << " frame " << f;
            EXPECT_EQ(frames[f].right, right[f]) << static_cast<int>(o.signal) << " frame " << f;
        }
    }
}

TEST_P(EveryFill, PeakOfEachToneOverItsFirstBuffers)
{
    struct Peak {
        Signal signal;
        std::size_t buffers;
        int peak;
    };
    // 1050 Hz takes 42 frames a turn, so frames 10 and 11 straddle the crest at 10.5 and reach
    // 32676, not full scale.
    const Peak peaks[] = {
        {Signal::Sine1050, 1, 32676},     {Signal::Imd60_7000, 3, 32735},
        {Signal::Imd5000_6000, 3, 32435}, {Signal::Imd8000_9000, 3, 32627},
    };
    for (const Peak& p : peaks) {
        const std::vector<Frame> frames =
            firstFrames(p.signal, p.buffers * FRAMES_PER_BUFFER, GetParam().fill);
        // An int holds the magnitude of -32768, which a 16-bit sample could not.
        int highest = 0;
        for (const Frame& f : frames)
            highest = std::max({highest, std::abs(f.left), std::abs(f.right)});
        EXPECT_EQ(highest, p.peak) << static_cast<int>(p.signal);
    }
}

TEST_P(EveryFill, SquareHasFiftyOnePositiveFramesThenFiftyNegative)
{
    const std::vector<Frame> frames = firstFrames(Signal::Square441, 201, GetParam().fill);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Frame 50 has phase 3.14159, still below pi, and so stays high. Frame 100 lies just below
        // the turn and is low, so the next high run starts at 101 and has 50 frames, one fewer
        // than the first, which includes phase 0.
        const bool high = f <= 50 || (f >= 101 && f <= 150);
        const std::int16_t level = high ? 16384 : -16384;
        ASSERT_EQ(frames[f].left, level) << f;
        ASSERT_EQ(frames[f].right, level) << f;
    }
}

} // namespace
} // namespace sonivex::synth::test
