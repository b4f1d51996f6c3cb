// The reference client's figures on made-up recordings: silence inside the
// signal is a dropout with the played frames lost with it, a late start or a
// skip soon after a dropout counts with it, and every other departure is a
// fault.
#include "case_names.h"
#include "dropouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>

namespace sonivex::audio::testing {

void PrintTo(const Dropout& d, std::ostream* os)
{
    *os << "{heard at " << d.heardAt << ", " << d.silentFrames << " silent, " << d.lostFrames << " lost}";
}

namespace {

using synth::Frame;

constexpr std::size_t PLAYED = 40'000;
constexpr std::size_t LEAD_IN = 500; // silence before the sound starts
constexpr std::size_t AT = 9'000;    // the played frame where a fault is put
constexpr std::size_t SILENCE = 512; // one graph cycle
constexpr std::size_t SKIP = 300;
// Where a catch-up skip falls after a dropout's start: within the catch-up,
// and beyond it.
constexpr std::size_t SOON = CATCH_UP_FRAMES / 2;
constexpr std::size_t LATE = CATCH_UP_FRAMES + 1'000;

std::vector<Frame> played()
{
    return distinctFrames(PLAYED);
}

using Recording = std::vector<Frame>;
auto here(Recording& r, std::size_t playedFrame)
{
    return r.begin() + static_cast<std::ptrdiff_t>(LEAD_IN + playedFrame);
}
void silenceAt(Recording& r, std::size_t playedFrame)
{
    r.insert(here(r, playedFrame), SILENCE, Frame{});
}
void loseAt(Recording& r, std::size_t playedFrame, std::size_t frames)
{
    r.erase(here(r, playedFrame), here(r, playedFrame + frames));
}

struct Case {
    const char* name;
    std::function<void(Recording&)> apply; // on a recording of every played frame
    std::vector<Dropout> dropouts;
    std::size_t heardExactly;
    const char* fault; // part of the one fault expected; none if empty
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case CASES[] = {
    {"heard exactly", [](Recording&) {}, {}, PLAYED, ""},
    {"silence, nothing lost", [](Recording& r) { silenceAt(r, AT); }, {{LEAD_IN + AT, SILENCE, 0}}, PLAYED, ""},
    {"silence in place of frames", [](Recording& r) { std::fill_n(here(r, AT), SILENCE, Frame{}); },
     {{LEAD_IN + AT, SILENCE, SILENCE}}, PLAYED - SILENCE, ""},
    {"silence, then a skip soon after",
     [](Recording& r) {
         loseAt(r, AT + SOON, SKIP);
         silenceAt(r, AT);
     },
     {{LEAD_IN + AT, SILENCE, SKIP}}, PLAYED - SKIP, ""},
    {"the first frames late", [](Recording& r) { loseAt(r, 0, SKIP); }, {{LEAD_IN, 0, SKIP}}, PLAYED - SKIP, ""},
    {"a skip without silence", [](Recording& r) { loseAt(r, AT, SKIP); }, {}, PLAYED - SKIP, "skipped at heard frame"},
    {"a skip long after a silence",
     [](Recording& r) {
         loseAt(r, AT + LATE, SKIP);
         silenceAt(r, AT);
     },
     {{LEAD_IN + AT, SILENCE, SKIP}}, PLAYED - SKIP, "skipped at heard frame"},
    {"the start missing", [](Recording& r) { loseAt(r, 0, CATCH_UP_FRAMES + 1); }, {}, PLAYED - CATCH_UP_FRAMES - 1,
     "starts later than played frame"},
    {"frames repeated",
     [](Recording& r) {
         const Recording again(here(r, AT - SKIP), here(r, AT));
         r.insert(here(r, AT), again.begin(), again.end());
     },
     {}, PLAYED + SKIP, "heard twice"},
    {"a frame changed", [](Recording& r) { here(r, AT)->left ^= 0x10; }, {}, PLAYED - 1, "differ"},
    {"the end missing", [](Recording& r) { loseAt(r, PLAYED - SKIP, SKIP); }, {}, PLAYED - SKIP, "ends at played frame"},
    {"nothing heard", [](Recording& r) { std::fill(r.begin(), r.end(), Frame{}); }, {}, 0, "not found"},
};

class ReferenceRun : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceRun, CountsDropoutsAndFailsAnythingElse)
{
    const Case& c = GetParam();
    const std::vector<Frame> p = played();
    Recording heard(LEAD_IN);
    heard.insert(heard.end(), p.begin(), p.end());
    heard.insert(heard.end(), LEAD_IN, Frame{});
    c.apply(heard);

    const DropoutReport report = reportDropouts(heard, p);
    EXPECT_EQ(report.played, PLAYED);
    EXPECT_EQ(report.heardExactly, c.heardExactly);
    EXPECT_EQ(report.dropouts, c.dropouts);
    if (*c.fault == '\0') {
        EXPECT_TRUE(report.faults.empty()) << ::testing::PrintToString(report.faults);
    } else {
        ASSERT_EQ(report.faults.size(), 1u) << ::testing::PrintToString(report.faults);
        EXPECT_NE(report.faults[0].find(c.fault), std::string::npos) << report.faults[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, ReferenceRun, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return sonivex::testing::caseName(info.param.name);
                         });

TEST(DropoutReport, TakesNoPlayedSignalThatHoldsSilence)
{
    std::vector<Frame> p = played();
    p[AT] = Frame{};
    const DropoutReport report = reportDropouts(p, p);
    ASSERT_EQ(report.faults.size(), 1u);
    EXPECT_NE(report.faults[0].find("hold silence"), std::string::npos) << report.faults[0];
}

} // namespace
} // namespace sonivex::audio::testing
