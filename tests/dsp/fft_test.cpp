// The FFT behind the path check and the measurement: FFTW's transforms
// through RealFft, at the sizes they ask for, and from several threads at
// once.
#include "dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <vector>

namespace sonivex::dsp {
namespace {

// Samples stay within ±1, so this absolute bound is several thousand times a double's rounding
// step. FFTW leaves its inverse unscaled, so the round trip passes only if the factor of the size
// is divided out.
constexpr double ROUND_TRIP_TOLERANCE = 1e-12;
// A power of two, a product of the small primes, and a prime.
constexpr std::size_t SIZES[] = {4'096, 3 * 5 * 7 * 64, 1'009};

// A whole number of cycles fits the block, so nothing leaks into neighbouring bins. For a peak of
// half the size, `bin` must lie strictly between 0 and size / 2.
std::vector<double> cosineOnBin(std::size_t size, std::size_t bin)
{
    std::vector<double> x(size);
    for (std::size_t n = 0; n < size; ++n)
        x[n] = std::cos(2.0 * std::numbers::pi * static_cast<double>(bin * n) / static_cast<double>(size));
    return x;
}

TEST(RealFft, ACosineLandsOnItsBinWithHalfTheSizeAndComesBack)
{
    constexpr std::size_t BIN = 37;
    for (const std::size_t size : SIZES) {
        RealFft fft(size);
        ASSERT_EQ(fft.bins(), size / 2 + 1);
        const std::vector<double> x = cosineOnBin(size, BIN);
        std::vector<std::complex<double>> spectrum(fft.bins());
        fft.forward(x, spectrum);
        // A cosine splits evenly between its bin and the mirrored one, which a real transform
        // omits. Size 1'009 therefore peaks at 504.5, hence the floating-point division.
        for (std::size_t k = 0; k < spectrum.size(); ++k)
            ASSERT_NEAR(std::abs(spectrum[k]), k == BIN ? size / 2.0 : 0.0, 1e-9 * static_cast<double>(size))
                << "size " << size << ", bin " << k;
        std::vector<double> back(size);
        fft.inverse(spectrum, back);
        for (std::size_t n = 0; n < size; ++n)
            ASSERT_NEAR(back[n], x[n], ROUND_TRIP_TOLERANCE) << "size " << size << ", sample " << n;
    }
}

TEST(RealFft, AShortInputIsPaddedWithZeros)
{
    RealFft fft(8);
    std::vector<std::complex<double>> spectrum(fft.bins());
    // A lone 1 followed by seven zeros is an impulse, whose spectrum is 1 in every bin; anything
    // else in the padding would change some bin.
    fft.forward(std::vector<double>{1.0}, spectrum);
    for (const auto& bin : spectrum)
        EXPECT_NEAR(std::abs(bin - std::complex<double>(1.0, 0.0)), 0.0, 1e-15);
}

TEST(RealFft, FastSizesAreTheSmallestWithFactorsUpToSeven)
{
    // Divides out the small primes: 1'008 ends at 1, while 1'009 stays as it is. Zero would loop
    // forever, so callers start at 1.
    const auto smooth = [](std::size_t m) {
        for (const std::size_t p : {2u, 3u, 5u, 7u})
            while (m % p == 0)
                m /= p;
        return m == 1;
    };
    for (std::size_t n = 1; n <= 5'000; ++n) {
        const std::size_t m = fastFftSize(n);
        ASSERT_GE(m, n);
        ASSERT_TRUE(smooth(m)) << n;
        for (std::size_t k = n; k < m; ++k)
            ASSERT_FALSE(smooth(k)) << n << ": " << k << " is smaller";
    }
}

// Plans are made, used and destroyed on several threads at once, each
// giving what one thread alone gives.
TEST(RealFft, PlansOnSeveralThreadsAtOnceTransformAlike)
{
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 20;
    constexpr std::size_t BIN = 5;
    std::vector<std::thread> threads;
    // One slot per thread, allocated before any starts, so counting needs no lock.
    std::vector<int> wrong(THREADS, 0);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < ROUNDS; ++round) {
                // Threads 0 and 3 plan the same size in a given round, the others different ones.
                const std::size_t size = SIZES[static_cast<std::size_t>(t + round) % std::size(SIZES)];
                // Built and destroyed every round so that planning overlaps between threads; FFTW
                // itself only allows execution to run concurrently.
                RealFft fft(size);
                std::vector<std::complex<double>> spectrum(fft.bins());
                fft.forward(cosineOnBin(size, BIN), spectrum);
                if (std::abs(std::abs(spectrum[BIN]) - size / 2.0) > 1e-9 * static_cast<double>(size))
                    ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    // The counts may be read only after every join.
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

TEST(RealFft, AMovedPlanStillTransforms)
{
    RealFft a(16);
    RealFft b = std::move(a);
    std::vector<std::complex<double>> spectrum(b.bins());
    b.forward(cosineOnBin(16, 3), spectrum);
    EXPECT_NEAR(std::abs(spectrum[3]), 8.0, 1e-12);
}

} // namespace
} // namespace sonivex::dsp
