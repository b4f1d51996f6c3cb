#include "frame_check.h"

#include <algorithm>

namespace sonivex::audio::testing {

namespace {

using synth::Frame;

constexpr std::size_t BYTES_PER_SAMPLE = 2;
constexpr std::size_t BYTES_PER_FRAME = 2 * BYTES_PER_SAMPLE;
// Frames that must agree to pick the track up again after a departure, and
// how far either way it is looked for (two seconds).
constexpr std::size_t RESYNC_FRAMES = 64;
constexpr std::ptrdiff_t RESYNC_REACH = 88'200;
constexpr std::size_t NOTES_KEPT = 30;
// Frames shown on either side at the first frame that differs.
constexpr std::size_t SHOWN_AROUND = 6;
// Beyond this many differing frames the recording is something else.
constexpr std::size_t MAX_DIFFERING = 100;

// PipeWire keeps each channel apart, and under load was seen to play
// silence in one channel for a cycle while the other played on.
bool silentInAChannel(Frame f)
{
    return f.left == 0 || f.right == 0;
}

bool sameRun(const std::vector<Frame>& recorded, std::size_t r, const std::vector<Frame>& written, std::size_t w)
{
    if (r + RESYNC_FRAMES > recorded.size() || w + RESYNC_FRAMES > written.size())
        return false;
    return std::equal(recorded.begin() + r, recorded.begin() + r + RESYNC_FRAMES, written.begin() + w);
}

// The shift of the written frames, nearest first, at which they go on with
// the recording from r.
std::optional<std::ptrdiff_t> findShift(const std::vector<Frame>& recorded, std::size_t r,
                                        const std::vector<Frame>& written, std::size_t w)
{
    for (std::ptrdiff_t d = 0; d <= RESYNC_REACH; ++d) {
        for (std::ptrdiff_t shift : {d, -d}) {
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(w) + shift;
            if (at >= 0 && sameRun(recorded, r, written, static_cast<std::size_t>(at)))
                return shift;
            if (d == 0)
                break;
        }
    }
    return std::nullopt;
}

// "from frame N: (l,r) ... [l,r] ...", the frame at `at` in brackets.
std::string framesAround(const std::vector<Frame>& frames, std::size_t at)
{
    const std::size_t from = at - std::min(at, SHOWN_AROUND);
    std::string s = "from frame " + std::to_string(from) + ":";
    for (std::size_t i = from; i < std::min(frames.size(), at + SHOWN_AROUND + 1); ++i) {
        s += i == at ? " [" : " (";
        s += std::to_string(frames[i].left);
        s += ",";
        s += std::to_string(frames[i].right);
        s += i == at ? "]" : ")";
    }
    return s;
}

} // namespace

std::vector<Frame> distinctFrames(std::size_t count)
{
    // Multiplied by a large odd number, the index wraps to a different 32-bit
    // value each time; the low bit set keeps the left sample from zero.
    constexpr std::uint32_t SPREAD = 2'654'435'761u;
    constexpr int RIGHT_SHIFT = 16;
    std::vector<Frame> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto mixed = static_cast<std::uint32_t>(i * SPREAD);
        frames[i] = {static_cast<std::int16_t>(mixed | 1u), static_cast<std::int16_t>(mixed >> RIGHT_SHIFT)};
    }
    return frames;
}

std::vector<Frame> framesOf(const std::vector<std::uint8_t>& bytes)
{
    const auto sample = [&bytes](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8));
    };
    std::vector<Frame> frames(bytes.size() / BYTES_PER_FRAME);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = {sample(i * BYTES_PER_FRAME), sample(i * BYTES_PER_FRAME + BYTES_PER_SAMPLE)};
    return frames;
}

FrameCheck checkFrames(const std::vector<Frame>& recorded, const std::vector<Frame>& written)
{
    FrameCheck c;
    const auto soundIn = [](const std::vector<Frame>& f) {
        return static_cast<std::size_t>(std::find_if(f.begin(), f.end(), [](Frame x) { return !silent(x); }) - f.begin());
    };
    std::size_t r = soundIn(recorded);
    std::size_t w = soundIn(written);
    if (r == recorded.size() || w == written.size() || r < w)
        return c;
    c.aligned = true;
    c.offset = r - w;
    const std::size_t lastSound =
        recorded.size() - 1 -
        static_cast<std::size_t>(std::find_if(recorded.rbegin(), recorded.rend(), [](Frame x) { return !silent(x); }) -
                                 recorded.rbegin());
    // The first of a kind is kept whatever came before: a run of graph
    // dropouts must not hide where the frames began to differ.
    auto note = [&c](const std::string& s, bool first = false) {
        if (first || c.notes.size() < NOTES_KEPT)
            c.notes.push_back(s);
    };

    while (r <= lastSound && w < written.size()) {
        if (recorded[r] == written[w]) {
            ++r;
            ++w;
            ++c.compared;
            continue;
        }
        const std::size_t departedAt = w;
        if (silentInAChannel(recorded[r])) {
            std::size_t run = 0;
            while (r + run <= lastSound && silentInAChannel(recorded[r + run]))
                ++run;
            ++c.gaps;
            c.gapsAt.push_back(departedAt);
            c.gapLengths.push_back(run);
            c.silentFrames += run;
            r += run;
            note("gap of " + std::to_string(run) + " silent frames at written frame " + std::to_string(departedAt));
        }
        const auto shift = findShift(recorded, r, written, w);
        if (!shift) {
            // Not a shift: a frame that differs. Step over it.
            const bool first = ++c.differing == 1;
            note("recorded frame " + std::to_string(r) + " differs from written frame " + std::to_string(w), first);
            if (first)
                note("recorded " + framesAround(recorded, r) + "; written " + framesAround(written, w), true);
            if (c.differing > MAX_DIFFERING) {
                c.lostTrack = true;
                break;
            }
            ++r;
            ++w;
            continue;
        }
        if (*shift > 0) {
            c.lostFrames += static_cast<std::size_t>(*shift);
            note(std::to_string(*shift) + " frames lost at written frame " + std::to_string(departedAt));
        } else if (*shift < 0) {
            note(std::to_string(-*shift) + " frames repeated at written frame " + std::to_string(departedAt),
                 c.repeatedFrames == 0);
            c.repeatedFrames += static_cast<std::size_t>(-*shift);
        }
        w = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(w) + *shift);
    }
    c.writtenReached = w;
    return c;
}

bool onlyGraphDropouts(const FrameCheck& c, std::size_t cycleFrames)
{
    const bool wholeCycles = std::all_of(c.gapLengths.begin(), c.gapLengths.end(),
                                         [cycleFrames](std::size_t run) { return run % cycleFrames == 0; });
    // A graph that played silence may skip one more cycle as it catches up
    // (PipeWire 1.4 converting in front of a 48 kHz sink did, under load).
    const std::size_t catchUp = c.gapLengths.size() * cycleFrames;
    return c.aligned && !c.lostTrack && c.differing == 0 && c.repeatedFrames == 0 && wholeCycles &&
           c.lostFrames <= c.silentFrames + catchUp;
}

std::string whyNotHeardExactly(const FrameCheck& c, std::uint32_t underruns, bool graphMayDropOut)
{
    std::string why;
    if (underruns != 0)
        why += "the stream ran out of data " + std::to_string(underruns) + " times; ";
    const bool exact = graphMayDropOut ? onlyGraphDropouts(c, GRAPH_CYCLE_FRAMES) : c.clean();
    if (!exact) {
        why += c.aligned ? "the recording departs from the written frames:" : "nothing heard to line up";
        for (const auto& n : c.notes)
            why += "\n  " + n;
    }
    return why;
}

std::optional<std::size_t> locateFrame(const std::vector<Frame>& recorded, const std::vector<Frame>& written,
                                       std::size_t writtenFrame, std::size_t hint, std::size_t reach)
{
    constexpr std::size_t PATTERN_FRAMES = 64;
    if (writtenFrame + PATTERN_FRAMES > written.size())
        return std::nullopt;
    const auto pattern = written.begin() + static_cast<std::ptrdiff_t>(writtenFrame);
    if (std::all_of(pattern, pattern + PATTERN_FRAMES, [](Frame f) { return silent(f); }))
        return std::nullopt;
    auto matchesAt = [&](std::size_t r) {
        return r + PATTERN_FRAMES <= recorded.size() &&
               std::equal(pattern, pattern + PATTERN_FRAMES, recorded.begin() + static_cast<std::ptrdiff_t>(r));
    };
    for (std::size_t d = 0; d <= reach; ++d) {
        if (matchesAt(hint + d))
            return hint + d;
        if (d > 0 && d <= hint && matchesAt(hint - d))
            return hint - d;
    }
    return std::nullopt;
}

} // namespace sonivex::audio::testing
