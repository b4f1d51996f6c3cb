// The path check on recordings made from the synthesis's own frames, for
// noise, the 1,050 Hz sine and the 60 Hz/7 kHz IMD signal: each case is
// what a server could do to them, and what the check must find.
//
// Every recording is taken from a stretch that starts RECORDED_FROM frames
// into the written frames given, and every aligned case checks that
// position and how many frames were compared: a check that looked at the
// written frames instead of the recording would find them at 0 and compare
// all of them, and one that skipped the comparison would call every case
// exact.
#include "pathcheck/path_check.h"
#include "pathcheck/words.h"

#include "case_names.h"
#include "recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <ostream>
#include <string>

namespace sonivex::pathcheck {

// gtest finds this through argument-dependent lookup, so it has to stay in this namespace and
// outside the unnamed one below. With it, a failed comparison prints the verdict's name.
void PrintTo(Verdict v, std::ostream* os)
{
    *os << verdictName(v);
}

} // namespace sonivex::pathcheck

namespace sonivex::pathcheck::test {
namespace {

using synth::Signal;

// Has to exceed 7,001 + 55,125 = 62,126 frames, because the spans cut from the written frames are
// not bounds-checked.
constexpr std::size_t WINDOW_FRAMES = 20 * synth::FRAMES_PER_BUFFER;
// Not a multiple of either tone's period: 7,001 leaves 29 over 42 and 386 over 2,205. A search
// that answers 0 therefore fails for the tones as well as for noise.
constexpr std::size_t RECORDED_FROM = 7'001;
// 1.25 s at 44,100 Hz, which is 25 whole repeats of the IMD signal and 1,312.5 of the sine.
constexpr std::size_t RECORDED_FRAMES = 55'125;
constexpr double BAR_DB = -40.0;
constexpr double DEVICE_PERCENT = 50.0;
constexpr double MIXED_DBFS = -40.0;
constexpr double MIXED_LEVEL_TOLERANCE_DB = 0.5;
constexpr double RESIDUAL_LEVEL_TOLERANCE_DB = 0.1;
constexpr double FACTOR_TOLERANCE_DB = 0.01;
// 20·log10(0.03) is about -30.5 dB, the echo of "-30 dB" in the case names.
constexpr double ECHO_GAIN = 0.03;
constexpr float CUBIC_BEND = 0.25f;
// Counted from the start of the recording, so it is frame 27,001 of the written ones.
constexpr std::size_t CHANGED_FRAME = 20'000;
constexpr std::uint32_t CONVERTED_RATE_HZ = 48'000;
// Two dropouts of a graph cycle: one in place of the frames it held, one
// that delays them.
constexpr std::size_t DROPOUT_FRAMES = 512;
// PipeWire's graph cycle at low latency.
constexpr std::size_t CYCLE_FRAMES = 256;
// The frames from here are replaced by silence, so the recording keeps its length and those frames
// are lost. 11,025 is 43 cycles of 256 and 17 frames, so the dropout does not start on a cycle
// edge.
constexpr std::size_t LOST_AT = 11'025;
// Silence is inserted here, so nothing is lost: what follows comes 512 frames later and the
// recording grows to 55,637 frames.
constexpr std::size_t DELAYED_AT = 33'075;
// A loaded graph may also skip a cycle without playing silence: here the
// second cycle of the first dropout's size, eight pieces after it.
constexpr std::size_t SKIPPED_AT = LOST_AT + DROPOUT_FRAMES + 8 * CYCLE_FRAMES;
constexpr std::uint64_t OTHER_NOISE_SEED = 12'345;

// One signal's whole written stretch. The spans below are views into `frames`, so they are valid
// only while this object lives and its vector is not resized.
struct Written {
    Signal signal;
    std::vector<Frame> frames;

    std::span<const Frame> recorded() const
    {
        return std::span<const Frame>(frames).subspan(RECORDED_FROM, RECORDED_FRAMES);
    }
    // The recorded stretch and the frame before it, for an echo.
    std::span<const Frame> recordedWithOneBefore() const
    {
        return std::span<const Frame>(frames).subspan(RECORDED_FROM - 1, RECORDED_FRAMES + 1);
    }
};

// Builds each signal's frames on first use and shares them between all cases. Callers keep the
// reference while other signals are added, which works because std::map does not move its elements
// on insertion.
const Written& writtenOf(Signal s)
{
    static std::map<Signal, Written> cache;
    auto it = cache.find(s);
    if (it == cache.end())
        it = cache.emplace(s, Written{s, writtenFrames(s, WINDOW_FRAMES)}).first;
    return it->second;
}

// A signal unrelated to each one under test, to mix in or to record instead.
std::vector<float> otherSound(Signal s, std::size_t frames)
{
    // Noise is paired with the sine and every other signal with noise, so the added sound never
    // shares its waveform with the signal under test.
    if (s == Signal::Noise)
        return heard(writtenFrames(Signal::Sine1050, frames));
    return heard(writtenFrames(Signal::Noise, frames, OTHER_NOISE_SEED));
}

// What a case hands to the check beside the written frames. A case names only the fields it
// changes, and an empty `device` means that the device's volume is not known.
struct Made {
    std::vector<float> recording;
    std::uint32_t rateHz = synth::SAMPLE_RATE_HZ;
    ChannelGains stream{};
    SinkPrecision precision = SinkPrecision::float32();
    std::optional<ChannelGains> device{};
};

// Passes the whole written stretch, not w.recorded(), so that the check has to find the place of
// the recording by itself.
PathCheck run(const Written& w, const Made& m)
{
    return checkPath({w.frames, m.recording, m.rateHz, m.stream, m.precision, m.device});
}

ChannelGains both(double g)
{
    return {g, g};
}

// Goes through PulseAudio's volume steps instead of taking 0.01 directly, so that the gain the
// check is told is the one the recording was scaled by.
double barGain()
{
    return linearOf(volumeOfDb(BAR_DB));
}

// Found where the recording was taken, or, where the signal repeats, at a
// place that holds the same frames (noise never does).
void expectAlignedOnTheRecording(const PathCheck& c, const Written& w, std::size_t framesCompared = RECORDED_FRAMES)
{
    EXPECT_TRUE(c.aligned);
    const auto at = [&](std::size_t frame) { return w.frames.begin() + static_cast<std::ptrdiff_t>(frame); };
    // The length test comes before std::equal so that the comparison stays inside the written
    // frames. For the sine, 29 is as good an answer as 7,001, since they lie 166 periods of 42
    // frames apart.
    const bool found = c.firstHeardWrittenFrame == RECORDED_FROM ||
                       (w.signal != Signal::Noise && c.firstHeardWrittenFrame + RECORDED_FRAMES <= w.frames.size() &&
                        std::equal(at(RECORDED_FROM), at(RECORDED_FROM + RECORDED_FRAMES), at(c.firstHeardWrittenFrame)));
    EXPECT_TRUE(found) << "found at written frame " << c.firstHeardWrittenFrame << ", taken at " << RECORDED_FROM;
    // Cases that lose frames to dropouts or skips pass a smaller count. The position alone would
    // not show that a check had stopped comparing early.
    EXPECT_EQ(c.framesCompared, framesCompared);
    EXPECT_EQ(c.framesNotLocated, 0u);
}

// The factor is what remains after the stream volume: the device cases expect the device's gain
// here, not the product of bar and device. The tolerance of 0.01 dB is about 0.1 percent in
// amplitude.
void expectFactorDb(const PathCheck& c, double db)
{
    EXPECT_NEAR(amplitudeDb(c.measuredFactor.left), db, FACTOR_TOLERANCE_DB);
    EXPECT_NEAR(amplitudeDb(c.measuredFactor.right), db, FACTOR_TOLERANCE_DB);
}

// The bar at 40 dB as PulseAudio scales a float32 sink, with one written
// sample moved by `steps` before the scaling.
Made barWithOneSampleOff(const Written& w, int steps)
{
    // Works on a copy, because the written frames are shared with the other cases and must still
    // hold the unchanged sample.
    std::vector<Frame> frames(w.recorded().begin(), w.recorded().end());
    frames[CHANGED_FRAME].left = static_cast<std::int16_t>(frames[CHANGED_FRAME].left + steps);
    // One 16-bit step is about 3e-7 after the scaling by 0.01, still hundreds of times the spacing
    // of float values of that size, so a check at float precision can see it.
    return {.recording = scaledByPulseAudio(frames, barGain()), .stream = both(barGain())};
}

// The device at 50 % behind the bar, as PulseAudio applies a sink's own
// volume: multiplied into the stream's in its volume steps, then in float.
Made deviceBehindBar(const Written& w, std::optional<ChannelGains> deviceSays)
{
    const std::uint32_t bar = volumeOfDb(BAR_DB);
    const std::uint32_t device = volumeOfPercent(DEVICE_PERCENT);
    // The recording always carries the real device volume, while `deviceSays` is only what the
    // check is told. Cases use the difference to make a device that reports a wrong volume or
    // none.
    return {.recording = scaledByPulseAudio(w.recorded(), linearOf(multiplyVolumes(bar, device))),
            .stream = both(linearOf(bar)),
            .device = deviceSays};
}

ChannelGains deviceAtHalf()
{
    return both(linearOf(volumeOfPercent(DEVICE_PERCENT)));
}

// Overwrites one block and inserts another. Overwriting keeps the length and the insertion lies
// further on, so both positions hold in the finished recording.
std::vector<float> withDropouts(std::vector<float> r)
{
    const auto at = [&](std::size_t frame) { return r.begin() + static_cast<std::ptrdiff_t>(frame * synth::CHANNELS); };
    std::fill(at(LOST_AT), at(LOST_AT + DROPOUT_FRAMES), 0.0f);
    r.insert(at(DELAYED_AT), DROPOUT_FRAMES * synth::CHANNELS, 0.0f);
    return r;
}

// Samples are interleaved with the left channel first, so only the first sample of each frame is
// cleared and the right channel plays on.
std::vector<float> withLeftSilentAt(std::vector<float> r, std::size_t from)
{
    for (std::size_t f = from; f < from + DROPOUT_FRAMES; ++f)
        r[f * synth::CHANNELS] = 0.0f;
    return r;
}

// The right channel a cycle ahead of the left for a while, on cycle edges.
constexpr std::size_t OUT_OF_STEP_AT = 80 * CYCLE_FRAMES;
// The stretch covers frames 20,480 to 24,575 and reads from up to 512 frames further on, well
// inside the recording.
constexpr std::size_t OUT_OF_STEP_FRAMES = 16 * CYCLE_FRAMES;
std::vector<float> withRightOutOfStep(std::vector<float> r)
{
    // Has to run upwards, since it copies in place: each source lies 512 frames ahead and must be
    // read before the loop reaches and overwrites it.
    for (std::size_t f = OUT_OF_STEP_AT; f < OUT_OF_STEP_AT + OUT_OF_STEP_FRAMES; ++f)
        r[f * synth::CHANNELS + 1] = r[(f + DROPOUT_FRAMES) * synth::CHANNELS + 1];
    return r;
}

// A loop under load skipped cycles without silence, anywhere in a cycle.
constexpr std::size_t FIRST_SKIP_AT = 20'001;
constexpr std::size_t FIRST_SKIP_FRAMES = 1'024;
// 30,333 counts in the recording before anything is removed. Once the first skip has taken out its
// 1,024 frames, this one shows at 29,309.
constexpr std::size_t SECOND_SKIP_AT = 30'333;
std::vector<float> withSkipsOffTheCyclesEdges(std::vector<float> r)
{
    const auto at = [&](std::size_t frame) { return r.begin() + static_cast<std::ptrdiff_t>(frame * synth::CHANNELS); };
    // The later stretch is erased first, so that removing it does not move the position of the
    // earlier one.
    r.erase(at(SECOND_SKIP_AT), at(SECOND_SKIP_AT + DROPOUT_FRAMES));
    r.erase(at(FIRST_SKIP_AT), at(FIRST_SKIP_AT + FIRST_SKIP_FRAMES));
    return r;
}

std::vector<float> withSkipAfterDropout(std::vector<float> r)
{
    const auto at = [&](std::size_t frame) { return r.begin() + static_cast<std::ptrdiff_t>(frame * synth::CHANNELS); };
    std::fill(at(LOST_AT), at(LOST_AT + DROPOUT_FRAMES), 0.0f);
    // Takes out 512 frames and leaves no silence, so the recording shrinks to 54,613 frames. The
    // 2,048 frames between the dropout and this point stay as written.
    r.erase(at(SKIPPED_AT), at(SKIPPED_AT + DROPOUT_FRAMES));
    return r;
}

// The written signals repeat every this many frames (none for noise):
// 44,100 Hz over 1,050 Hz, and over the 20 Hz that 60 Hz and 7 kHz share.
std::size_t periodOf(Signal s)
{
    switch (s) {
    case Signal::Sine1050:
        return 42;
    case Signal::Imd60_7000:
        return 2'205;
    // Zero tells jumpSeen to leave the jump as it is. Signals the path cases don't run, such as
    // Square441, also land here although they may repeat.
    default:
        return 0;
    }
}

// The skip the check can see where the recording, `at` frames in, goes
// from holding written frames `before` ahead of where it was taken to
// `after` ahead: in a signal that repeats, the nearest jump that leaves
// the same samples (ahead among equals), shown from the first frame whose
// samples differ from those the old place holds.
Skip jumpSeen(const Written& w, std::size_t at, std::ptrdiff_t before, std::ptrdiff_t after, Channels channels)
{
    std::ptrdiff_t jump = after - before;
    if (const auto p = static_cast<std::ptrdiff_t>(periodOf(w.signal)); p != 0) {
        // C++ keeps the sign of the dividend in %, hence the second step to get a value from 0 to
        // p - 1. For the sine, 512 frames ahead becomes 8, and 512 back becomes 34, which the next
        // line turns into -8.
        const std::ptrdiff_t ahead = (jump % p + p) % p;
        jump = ahead <= p - ahead ? ahead : ahead - p;
    }
    // `shift` is how far ahead of its original place the recording is at that point. A jump of
    // both channels is judged by the left one alone.
    const auto sampleAt = [&](std::size_t f, std::ptrdiff_t shift) {
        const Frame& x = w.frames[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(RECORDED_FROM + f) + shift)];
        return channels == Channels::Right ? x.right : x.left;
    };
    std::size_t shows = at;
    // Ends only if the two places differ somewhere, so a jump by a whole number of periods must
    // not be passed in. The jumps used here, 512 and 1,024 frames, are multiples of neither 42 nor
    // 2,205.
    while (sampleAt(shows, before) == sampleAt(shows, after))
        ++shows;
    return {shows, jump, channels};
}

void expectTwoDropouts(const PathCheck& c, const Written& w)
{
    // Only the overwritten dropout costs frames, 55,125 - 512 = 54,613. The frames behind the
    // inserted one are late but all there.
    expectAlignedOnTheRecording(c, w, RECORDED_FRAMES - DROPOUT_FRAMES);
    EXPECT_EQ(c.dropouts, (std::vector<Dropout>{{LOST_AT, DROPOUT_FRAMES}, {DELAYED_AT, DROPOUT_FRAMES}}));
}

// The change a server made, beside the frames heard unchanged.
struct Change {
    std::vector<float> clean;
    std::vector<float> change;

    // Adds the two sample by sample, so both vectors must have the same length. `clean` stays
    // untouched because the cases compute the expected residual level from it.
    Made made() const
    {
        std::vector<float> r = clean;
        for (std::size_t i = 0; i < r.size(); ++i)
            r[i] += change[i];
        return {.recording = r};
    }
};

Change echoed(const Written& w)
{
    // Starts one frame early so that the first recorded frame also has a predecessor to echo.
    const std::vector<float> withBefore = heard(w.recordedWithOneBefore());
    Change c{{withBefore.begin() + synth::CHANNELS, withBefore.end()}, {}};
    for (std::size_t i = 0; i < c.clean.size(); ++i)
        c.change.push_back(static_cast<float>(ECHO_GAIN) * withBefore[i]);
    return c;
}

Change cubicallyBent(const Written& w)
{
    Change c{heard(w.recorded()), {}};
    for (const float x : c.clean)
        c.change.push_back(-CUBIC_BEND * x * x * x);
    return c;
}

// One thing a server could do: `make` builds the recording from the written frames, and `expect`
// checks the result against those same frames.
struct Case {
    std::string name;
    std::function<Made(const Written&)> make;
    std::function<void(const PathCheck&, const Written&)> expect;
};

// Built on the first call, which the suite's instantiation makes when it asks for the size. Tests
// refer to cases by index, so a case added here runs for every signal without further changes.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all{
        {"heard unchanged", [](const Written& w) { return Made{.recording = heard(w.recorded())}; },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Exact);
             expectAlignedOnTheRecording(c, w);
             EXPECT_EQ(c.framesExact, RECORDED_FRAMES);
             EXPECT_TRUE(c.dropouts.empty());
         }},
        {"the bar at 40 dB scaled in float by PulseAudio",
         [](const Written& w) { return Made{.recording = scaledByPulseAudio(w.recorded(), barGain()), .stream = both(barGain())}; },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::UnchangedApartFromStreamVolume);
             expectAlignedOnTheRecording(c, w);
             // Scaled samples are no longer the written ones, so a full count here would mean that
             // frames were called exact without being compared bit for bit.
             EXPECT_LT(c.framesExact, c.framesCompared);
         }},
        {"the bar at 40 dB scaled in float by pipewire-pulse",
         [](const Written& w) {
             // This helper takes the volume step and the PulseAudio one a gain. The check is told
             // the same gain for both and has to accept either server's arithmetic.
             return Made{.recording = scaledByPipeWire(w.recorded(), volumeOfDb(BAR_DB)), .stream = both(barGain())};
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::UnchangedApartFromStreamVolume);
             expectAlignedOnTheRecording(c, w);
         }},
        {"the bar at 40 dB on a 16-bit sink",
         [](const Written& w) {
             // Rounding to 16 bits moves samples far more than float does, so the check is told
             // the sink's precision in place of the float32 default.
             return Made{.recording = scaledByPulseAudioS16(w.recorded(), barGain()),
                         .stream = both(barGain()),
                         .precision = SinkPrecision::integer(16)};
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::UnchangedApartFromStreamVolume);
             expectAlignedOnTheRecording(c, w);
         }},
        {"the bar at 40 dB with one sample a step off", [](const Written& w) { return barWithOneSampleOff(w, 1); },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Processed);
             expectAlignedOnTheRecording(c, w);
             // A single sample out of 110,250 is enough to turn the verdict.
             EXPECT_EQ(c.samplesBeyondPrecision, 1u);
         }},
        {"the bar at 40 dB on a 16-bit sink with one sample two steps off",
         [](const Written& w) {
             Made m{.recording = scaledByPulseAudioS16(w.recorded(), barGain()),
                    .stream = both(barGain()),
                    .precision = SinkPrecision::integer(16)};
             // Added after the scaling, in steps of the sink. Two steps added before it would
             // shrink to about 0.02 of a step and mostly vanish in the rounding.
             m.recording[CHANGED_FRAME * synth::CHANNELS] += 2.0f / INT16_FULL_SCALE;
             return m;
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Processed);
             expectAlignedOnTheRecording(c, w);
             EXPECT_EQ(c.samplesBeyondPrecision, 1u);
         }},
        {"the device at 50 percent behind the bar as PulseAudio multiplies volumes",
         [](const Written& w) { return deviceBehindBar(w, deviceAtHalf()); },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Scaled);
             expectAlignedOnTheRecording(c, w);
             expectFactorDb(c, amplitudeDb(deviceAtHalf().left));
             // The value is optional, so comparing with true also fails when the check gave no
             // answer.
             EXPECT_EQ(c.deviceVolumeExplains, true);
         }},
        {"the device at 50 percent behind the bar each in float",
         [](const Written& w) {
             Made m{.recording = scaledByPulseAudio(w.recorded(), barGain()),
                    .stream = both(barGain()),
                    .device = deviceAtHalf()};
             // Here the gains are applied one after the other in float, not first multiplied in
             // volume steps. The results differ slightly in rounding, and the device's volume must
             // explain both.
             scale(m.recording, static_cast<float>(deviceAtHalf().left));
             return m;
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Scaled);
             expectAlignedOnTheRecording(c, w);
             EXPECT_EQ(c.deviceVolumeExplains, true);
         }},
        {"the device at 50 percent while it says 100 percent",
         [](const Written& w) { return deviceBehindBar(w, both(1.0)); },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Scaled);
             expectAlignedOnTheRecording(c, w);
             expectFactorDb(c, amplitudeDb(deviceAtHalf().left));
             // False is a different answer from an empty value: the device's volume is known and
             // does not fit.
             EXPECT_EQ(c.deviceVolumeExplains, false);
         }},
        {"the device at 50 percent while it says 49 percent",
         [](const Written& w) { return deviceBehindBar(w, both(linearOf(volumeOfPercent(49.0)))); },
         [](const PathCheck& c, const Written&) {
             EXPECT_EQ(c.verdict, Verdict::Scaled);
             // One percentage point must already count as unexplained, which limits how loosely
             // the check may match the told volume to the measured one.
             EXPECT_EQ(c.deviceVolumeExplains, false);
         }},
        {"the device at 50 percent while its volume is not known",
         [](const Written& w) { return deviceBehindBar(w, std::nullopt); },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Scaled);
             expectAlignedOnTheRecording(c, w);
             EXPECT_FALSE(c.deviceVolumeExplains.has_value());
         }},
        {"another signal mixed in at -40 dBFS",
         [](const Written& w) {
             Made m{.recording = heard(w.recorded())};
             mixIn(m.recording, otherSound(w.signal, RECORDED_FRAMES), MIXED_DBFS);
             return m;
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Mixed);
             expectAlignedOnTheRecording(c, w);
             EXPECT_NEAR(c.residualLevelDbfs, MIXED_DBFS, MIXED_LEVEL_TOLERANCE_DB);
             // A low share means that what was added does not follow the written signal. This
             // separates Mixed from Processed, where the echo and the cubic curve must reach at
             // least the same limit.
             EXPECT_LT(c.residualFollowingShare, MIXED_MAX_FOLLOWING_SHARE);
         }},
        {"two dropouts of 512 frames", [](const Written& w) { return Made{.recording = withDropouts(heard(w.recorded()))}; },
         [](const PathCheck& c, const Written& w) {
             // Dropouts are reported beside the verdict and do not change it: the samples that
             // were heard are still the written ones.
             EXPECT_EQ(c.verdict, Verdict::Exact);
             expectTwoDropouts(c, w);
         }},
        {"two dropouts of 512 frames at the bar's level",
         [](const Written& w) {
             return Made{.recording = withDropouts(scaledByPipeWire(w.recorded(), volumeOfDb(BAR_DB))), .stream = both(barGain())};
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::UnchangedApartFromStreamVolume);
             expectTwoDropouts(c, w);
         }},
        {"two dropouts of 512 frames behind the device at 50 percent",
         [](const Written& w) {
             Made m = deviceBehindBar(w, deviceAtHalf());
             // Silence stays silence at any gain, so it makes no difference that the dropouts come
             // after the scaling.
             m.recording = withDropouts(std::move(m.recording));
             return m;
         },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Scaled);
             expectTwoDropouts(c, w);
             EXPECT_EQ(c.deviceVolumeExplains, true);
         }},
        {"two dropouts of 512 frames in a one-frame echo",
         [](const Written& w) {
             Made m = echoed(w).made();
             m.recording = withDropouts(std::move(m.recording));
             return m;
         },
         [](const PathCheck& c, const Written&) {
             // Not the written samples: only the longest stretch, after the
             // second dropout, is lined up and compared.
             EXPECT_EQ(c.verdict, Verdict::Processed);
             EXPECT_EQ(c.dropouts, (std::vector<Dropout>{{LOST_AT, DROPOUT_FRAMES}, {DELAYED_AT, DROPOUT_FRAMES}}));
             // The stretches between the dropouts are 11,025, 21,538 and 22,050 frames long, so
             // the last is the longest.
             EXPECT_EQ(c.framesCompared, RECORDED_FRAMES - DELAYED_AT);
             // The other two stretches together: 11,025 + 21,538 = 32,563 frames.
             EXPECT_EQ(c.framesNotLocated, DELAYED_AT - DROPOUT_FRAMES);
             EXPECT_GE(c.residualFollowingShare, MIXED_MAX_FOLLOWING_SHARE);
         }},
        {"a dropout, then a cycle skipped without silence",
         [](const Written& w) { return Made{.recording = withSkipAfterDropout(heard(w.recorded()))}; },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Exact);
             // 55,125 - 1,024 = 54,101 frames: 512 were silenced and 512 skipped.
             expectAlignedOnTheRecording(c, w, RECORDED_FRAMES - 2 * DROPOUT_FRAMES);
             EXPECT_EQ(c.dropouts, (std::vector<Dropout>{{LOST_AT, DROPOUT_FRAMES}}));
             EXPECT_EQ(c.skips, (std::vector<Skip>{jumpSeen(w, SKIPPED_AT, 0, DROPOUT_FRAMES, Channels::Both)}));
         }},
        {"one channel silent for a cycle while the other plays on",
         [] (const Written& w) { return Made{.recording = withLeftSilentAt(heard(w.recorded()), LOST_AT)}; },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Exact);
             expectAlignedOnTheRecording(c, w, RECORDED_FRAMES - DROPOUT_FRAMES);
             EXPECT_EQ(c.dropouts, (std::vector<Dropout>{{LOST_AT, DROPOUT_FRAMES, Channels::Left}}));
             // A frame with one silent channel does not count as compared, but its other sample
             // does: 110,250 - 512 = 109,738 samples.
             EXPECT_EQ(c.samplesCompared, 2 * RECORDED_FRAMES - DROPOUT_FRAMES);
         }},
        {"the right channel a cycle out of step with the left for a while",
         [](const Written& w) { return Made{.recording = withRightOutOfStep(heard(w.recorded()))}; },
         [](const PathCheck& c, const Written& w) {
             // Every sample is one written, but the right channel jumped
             // ahead and back: two skips of that channel alone.
             EXPECT_EQ(c.verdict, Verdict::Exact);
             expectAlignedOnTheRecording(c, w);
             const auto ahead = static_cast<std::ptrdiff_t>(DROPOUT_FRAMES);
             // The channel goes 512 frames ahead at 20,480 and back at 24,576. For the sine these
             // show as jumps of +8 and -8.
             EXPECT_EQ(c.skips, (std::vector<Skip>{jumpSeen(w, OUT_OF_STEP_AT, 0, ahead, Channels::Right),
                                                   jumpSeen(w, OUT_OF_STEP_AT + OUT_OF_STEP_FRAMES, ahead, 0,
                                                            Channels::Right)}));
             EXPECT_TRUE(c.dropouts.empty());
         }},
        {"two cycles skipped without silence, off the cycles' edges",
         [](const Written& w) { return Made{.recording = withSkipsOffTheCyclesEdges(heard(w.recorded()))}; },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Exact);
             expectAlignedOnTheRecording(c, w, RECORDED_FRAMES - FIRST_SKIP_FRAMES - DROPOUT_FRAMES);
             const auto first = static_cast<std::ptrdiff_t>(FIRST_SKIP_FRAMES);
             const auto both = first + static_cast<std::ptrdiff_t>(DROPOUT_FRAMES);
             // The second skip starts from a recording already 1,024 frames ahead and leaves it
             // 1,536 ahead. Its position is given in the shortened recording, hence the
             // subtraction.
             EXPECT_EQ(c.skips, (std::vector<Skip>{jumpSeen(w, FIRST_SKIP_AT, 0, first, Channels::Both),
                                                   jumpSeen(w, SECOND_SKIP_AT - FIRST_SKIP_FRAMES, first, both,
                                                            Channels::Both)}));
             EXPECT_TRUE(c.dropouts.empty());
         }},
        {"resampled to 48 kHz",
         [](const Written& w) { return Made{.recording = resampled(heard(w.recorded()), CONVERTED_RATE_HZ), .rateHz = CONVERTED_RATE_HZ}; },
         [](const PathCheck& c, const Written&) {
             EXPECT_EQ(c.verdict, Verdict::Resampled);
             EXPECT_FALSE(c.aligned);
             // With the samples at another rate there is nothing to line up, so the spectrum has
             // to identify the signal. The same limit, missed, gives NotHeard for a different
             // signal.
             EXPECT_GE(c.spectrumSimilarity, SPECTRUM_MIN_SIMILARITY);
         }},
        {"shifted by half a frame", [](const Written& w) { return Made{.recording = halfFrameShifted(w.recorded())}; },
         [](const PathCheck& c, const Written&) {
             EXPECT_EQ(c.verdict, Verdict::Resampled);
             EXPECT_FALSE(c.aligned);
             // The rate is unchanged here, so the better fit between two written frames is what
             // gives the shift away.
             EXPECT_GT(c.halfFrameFit, c.wholeFrameFit);
         }},
        {"a one-frame echo at -30 dB", [](const Written& w) { return echoed(w).made(); },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Processed);
             expectAlignedOnTheRecording(c, w);
             const Change e = echoed(w);
             // The expected level comes from the same clean and changed samples the recording was
             // made of, so it follows when the echo's gain is changed.
             EXPECT_NEAR(c.residualLevelDbfs, levelBesideDbfs(e.clean, e.change), RESIDUAL_LEVEL_TOLERANCE_DB);
             EXPECT_GE(c.residualFollowingShare, MIXED_MAX_FOLLOWING_SHARE);
         }},
        {"soft-clipped by a cubic curve", [](const Written& w) { return cubicallyBent(w).made(); },
         [](const PathCheck& c, const Written& w) {
             EXPECT_EQ(c.verdict, Verdict::Processed);
             expectAlignedOnTheRecording(c, w);
             const Change e = cubicallyBent(w);
             EXPECT_NEAR(c.residualLevelDbfs, levelBesideDbfs(e.clean, e.change), RESIDUAL_LEVEL_TOLERANCE_DB);
             EXPECT_GE(c.residualFollowingShare, MIXED_MAX_FOLLOWING_SHARE);
         }},
        {"a different signal recorded", [](const Written& w) { return Made{.recording = otherSound(w.signal, RECORDED_FRAMES)}; },
         [](const PathCheck& c, const Written&) {
             EXPECT_EQ(c.verdict, Verdict::NotHeard);
             EXPECT_FALSE(c.aligned);
             EXPECT_LT(c.spectrumSimilarity, SPECTRUM_MIN_SIMILARITY);
         }},
        {"digital silence recorded",
         [](const Written&) { return Made{.recording = std::vector<float>(RECORDED_FRAMES * synth::CHANNELS, 0.0f)}; },
         [](const PathCheck& c, const Written&) {
             EXPECT_EQ(c.verdict, Verdict::NotHeard);
             // Every recorded frame counts as leading silence, since no sound ever begins.
             EXPECT_EQ(c.leadingSilentFrames, RECORDED_FRAMES);
         }},
    };
    return all;
}

constexpr Signal SIGNALS_UNDER_TEST[] = {Signal::Noise, Signal::Sine1050, Signal::Imd60_7000};

// The parameters are a signal and an index into cases(), so every case runs on every signal under
// test.
class PathCheckCases : public ::testing::TestWithParam<std::tuple<Signal, std::size_t>> {};

TEST_P(PathCheckCases, FindsWhatTheServerDid)
{
    const auto [signal, index] = GetParam();
    const Case& c = cases()[index];
    const Written& w = writtenOf(signal);
    const Made made = c.make(w);
    const PathCheck result = run(w, made);
    // Attaches the check's full description to any failure below, including those inside the
    // case's own expectations.
    SCOPED_TRACE(describe(result));
    // Dropouts and skips change the length from case to case, so a check that took its count from
    // the written frames would fail here.
    EXPECT_EQ(result.recordedFrames, made.recording.size() / synth::CHANNELS) << "the recording was looked at";
    c.expect(result, w);
}

INSTANTIATE_TEST_SUITE_P(Recordings, PathCheckCases,
                         ::testing::Combine(::testing::ValuesIn(SIGNALS_UNDER_TEST),
                                            ::testing::Range<std::size_t>(0, cases().size())),
                         [](const auto& info) {
                             const Signal signal = std::get<0>(info.param);
                             // gtest needs a distinct name for each test in the suite, so two
                             // cases must not share a name.
                             return sonivex::testing::caseName(std::string(synth::infoOf(signal).renderName) + " " +
                                                               cases()[std::get<1>(info.param)].name);
                         });

TEST(PathCheckInput, WrittenFramesThatCannotCoverTheRecordingAreRefused)
{
    const Written& w = writtenOf(Signal::Noise);
    const std::vector<float> longer = heard(w.frames);
    // A recording as long as the written frames is refused too, not only a longer one.
    EXPECT_THROW(run(w, Made{.recording = longer}), std::invalid_argument);
    EXPECT_THROW(checkPath({{}, longer, synth::SAMPLE_RATE_HZ}), std::invalid_argument);
}

// Where a signal repeats, the recording fits several places: as many as
// the written frames hold the recorded stretch exactly, counted here one by
// one.
TEST(PathCheckOffsets, AnExactRecordingFitsEveryPlaceThatHoldsTheSameFrames)
{
    for (const Signal s : {Signal::Noise, Signal::Sine1050, Signal::Imd60_7000, Signal::Square441}) {
        SCOPED_TRACE(std::string(synth::infoOf(s).renderName));
        const Written& w = writtenOf(s);
        const auto recorded = w.recorded();
        std::size_t places = 0;
        // Tries every offset at which the whole recorded stretch still fits, independently of the
        // search in the check.
        for (std::size_t o = 0; o + RECORDED_FRAMES <= w.frames.size(); ++o)
            places += std::equal(recorded.begin(), recorded.end(), w.frames.begin() + static_cast<std::ptrdiff_t>(o))
                          ? 1
                          : 0;
        const PathCheck c = run(w, Made{.recording = heard(recorded)});
        EXPECT_EQ(c.equallyFittingOffsets, places);
        if (s == Signal::Noise)
            EXPECT_EQ(places, 1u);
        else
            EXPECT_GT(places, 1u) << "a tone repeats";
    }
}

// A dropout ends where the written signal itself holds a silent sample:
// that sample was heard, and the dropout is no longer than its silence.
TEST(PathCheckDropouts, EndWhereTheSignalResumesEvenOnASilentSample)
{
    // A copy of its own, since the next line changes a sample and the cached frames serve the
    // other tests.
    Written w{Signal::Noise, writtenOf(Signal::Noise).frames};
    // The first frame after the dropout, 18,538 in the written frames. It has to be changed before
    // the recording is made from them, so that its silent left sample counts as written.
    w.frames[RECORDED_FROM + LOST_AT + DROPOUT_FRAMES].left = 0;
    std::vector<float> r = heard(w.recorded());
    std::fill(r.begin() + static_cast<std::ptrdiff_t>(LOST_AT * synth::CHANNELS),
              r.begin() + static_cast<std::ptrdiff_t>((LOST_AT + DROPOUT_FRAMES) * synth::CHANNELS), 0.0f);
    const PathCheck c = run(w, Made{.recording = r});
    EXPECT_EQ(c.verdict, Verdict::Exact);
    EXPECT_EQ(c.dropouts, (std::vector<Dropout>{{LOST_AT, DROPOUT_FRAMES}}));
    // The left channel is silent for 513 frames in a row, but only 512 may be taken out of the
    // comparison.
    EXPECT_EQ(c.framesCompared, RECORDED_FRAMES - DROPOUT_FRAMES);
}

} // namespace
} // namespace sonivex::pathcheck::test
