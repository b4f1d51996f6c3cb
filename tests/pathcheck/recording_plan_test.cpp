// Which recorded samples the check compares: none of the lead, none beyond
// what the written frames cover, and nothing of a recording cut short.
#include "pathcheck/recording_plan.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace sonivex::pathcheck {

void PrintTo(const SampleRange& r, std::ostream* os)
{
    *os << "[" << r.begin << ", " << r.end << ")";
}

namespace test {
namespace {

constexpr std::size_t STEREO = 2;
// 3.5 s and 0.5 s at each rate, in interleaved samples.
constexpr std::size_t RECORDED_44K = 154'350 * STEREO;
constexpr std::size_t LEAD_44K = 22'050 * STEREO;
constexpr std::size_t RECORDED_48K = 168'000 * STEREO;
constexpr std::size_t LEAD_48K = 24'000 * STEREO;
// What the tap keeps while a check records: 8 s at 44,100 Hz.
constexpr std::size_t WRITTEN_FRAMES = 352'800;
// Written frames that cover the 44,100 Hz recording after its lead, with
// the one beyond its last that the comparison needs.
constexpr std::size_t COVERING_44K = (RECORDED_44K - LEAD_44K) / STEREO + 1;

struct PlanCase {
    std::string name;
    std::uint32_t rateHz;
    std::size_t recordedSamples;
    std::size_t writtenFrames;
    std::optional<SampleRange> compared;
};

class Compared : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Compared, AreTheSamplesAfterTheLeadAsFarAsTheWrittenFramesCover)
{
    const PlanCase& c = GetParam();
    EXPECT_EQ(comparedSamples(c.recordedSamples, c.writtenFrames, c.rateHz), c.compared);
}

INSTANTIATE_TEST_SUITE_P(
    RecordingPlan, Compared,
    ::testing::Values(
        PlanCase{"a whole recording at 44,100 Hz", 44'100, RECORDED_44K, WRITTEN_FRAMES,
                 SampleRange{LEAD_44K, RECORDED_44K}},
        PlanCase{"a whole recording at 48,000 Hz", 48'000, RECORDED_48K, WRITTEN_FRAMES,
                 SampleRange{LEAD_48K, RECORDED_48K}},
        PlanCase{"a recording a frame short", 44'100, RECORDED_44K - STEREO, WRITTEN_FRAMES, std::nullopt},
        PlanCase{"written frames that just cover it", 44'100, RECORDED_44K, COVERING_44K,
                 SampleRange{LEAD_44K, RECORDED_44K}},
        PlanCase{"written frames a frame short of it", 44'100, RECORDED_44K, COVERING_44K - 1,
                 SampleRange{LEAD_44K, RECORDED_44K - STEREO}},
        PlanCase{"written frames far short of it", 44'100, RECORDED_44K, 1'001,
                 SampleRange{LEAD_44K, LEAD_44K + 1'000 * STEREO}},
        PlanCase{"no frame written", 44'100, RECORDED_44K, 0, std::nullopt}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return sonivex::testing::caseName(info.param.name); });

TEST(RecordingPlan, RecordsTheLeadAndTheTimeComparedAndWaitsTwiceThatAndASecondMore)
{
    EXPECT_EQ(framesIn(RECORDED_SECONDS, 44'100) * STEREO, RECORDED_44K);
    EXPECT_EQ(framesIn(LEAD_SECONDS, 48'000) * STEREO, LEAD_48K);
    EXPECT_EQ(framesIn(1.0 / 3.0, 44'100), 14'700u) << "to the nearest frame";
    EXPECT_DOUBLE_EQ(RECORDING_DEADLINE_SECONDS, 8.0);
}

} // namespace
} // namespace test
} // namespace sonivex::pathcheck
