// The correlation at every offset against the direct sums, for probes and
// signals of the lengths the callers use them at: a signal as long as
// planned or shorter, the probe at either end of it, one probe laid on
// several signals in turn (the analyser's blocks) and several probes on one
// plan (a recording's channels).
#include "dsp/correlation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace sonivex::dsp {
namespace {

// Integer-valued samples, as the written frames are: the direct sums are
// exact, and the FFT's error stays far below one.
constexpr double FFT_ERROR = 0.25;
std::vector<double> samples(std::size_t n, std::uint32_t seed)
{
    std::vector<double> v(n);
    for (double& x : v) {
        seed = seed * 1'664'525u + 1'013'904'223u;
        x = static_cast<double>(static_cast<std::int32_t>(seed >> 16) - 32'768);
    }
    return v;
}

double directAt(const std::vector<double>& probe, const std::vector<double>& signal, std::size_t offset)
{
    double sum = 0.0;
    for (std::size_t m = 0; m < probe.size(); ++m)
        sum += probe[m] * signal[offset + m];
    return sum;
}

struct Lengths {
    std::size_t probe;
    std::size_t signal;
    std::size_t longest;
};

TEST(Correlation, EveryOffsetIsTheDirectSumWhereverTheProbeLiesInTheSignal)
{
    const Lengths cases[] = {
        {64, 1'000, 1'000},  // as long as planned: the FFT is rounded up to a fast size
        {64, 700, 1'000},    // shorter than planned
        {1, 33, 33},         // a one-sample probe reads the signal back
        {500, 500, 2'048},   // the probe as long as the signal: one offset
    };
    for (const Lengths& l : cases) {
        const std::vector<double> probe = samples(l.probe, 1);
        const std::vector<double> signal = samples(l.signal, 2);
        Correlation c(l.longest);
        c.probe(probe);
        EXPECT_GE(c.longest(), l.longest);
        const std::span<const double> got = c.with(signal);
        ASSERT_EQ(got.size(), l.signal - l.probe + 1) << "probe " << l.probe << ", signal " << l.signal;
        for (std::size_t o = 0; o < got.size(); ++o) {
            const double want = directAt(probe, signal, o);
            ASSERT_NEAR(got[o], want, FFT_ERROR)
                << "probe " << l.probe << ", signal " << l.signal << ", offset " << o;
        }
    }
}

TEST(Correlation, OnePlanServesSeveralProbesAndSignalsInTurn)
{
    const std::vector<double> first = samples(300, 3);
    const std::vector<double> second = samples(100, 9);
    const struct {
        const std::vector<double>* probe;
        bool setNow;
        std::size_t signal;
    } steps[] = {{&first, true, 4'000}, {&first, false, 3'500}, {&second, true, 3'000}, {&second, false, 4'096}};
    Correlation c(4'096);
    std::uint32_t seed = 4;
    for (const auto& step : steps) {
        if (step.setNow)
            c.probe(*step.probe);
        const std::vector<double> signal = samples(step.signal, seed++);
        const std::span<const double> got = c.with(signal);
        ASSERT_EQ(got.size(), signal.size() - step.probe->size() + 1);
        for (std::size_t o = 0; o < got.size(); ++o)
            ASSERT_NEAR(got[o], directAt(*step.probe, signal, o), FFT_ERROR)
                << "signal " << step.signal << ", offset " << o;
    }
}

TEST(Correlation, RefusesWhatItCannotLay)
{
    Correlation c(256);
    EXPECT_THROW(c.with(samples(100, 8)), std::invalid_argument) << "no probe yet";
    EXPECT_THROW(c.probe({}), std::invalid_argument) << "an empty probe";
    EXPECT_THROW(c.probe(samples(c.longest() + 1, 8)), std::invalid_argument) << "a probe longer than planned";
    c.probe(samples(64, 7));
    EXPECT_THROW(c.with(samples(63, 8)), std::invalid_argument) << "a signal shorter than the probe";
    EXPECT_THROW(c.with(samples(c.longest() + 1, 8)), std::invalid_argument) << "a signal longer than planned";
}

TEST(RunningEnergy, AStretchsEnergyIsTheSumOfItsSquares)
{
    const std::vector<double> signal = {3.0, -4.0, 0.0, 12.0, -0.5};
    const RunningEnergy e(signal);
    const struct {
        std::size_t from;
        std::size_t count;
        double energy;
    } cases[] = {{0, 2, 25.0}, {2, 1, 0.0}, {0, 0, 0.0}, {1, 3, 160.0}, {0, 5, 169.25}};
    for (const auto& c : cases)
        EXPECT_EQ(e.of(c.from, c.count), c.energy) << "from " << c.from << ", " << c.count << " samples";
}

} // namespace
} // namespace sonivex::dsp
