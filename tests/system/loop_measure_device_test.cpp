// The loop measurement from end to end through a nonlinearity whose
// harmonics are known: swh-plugins' harmonic generator (LADSPA, label
// harmonicGen) in a filter sink between the window's stream and a null
// sink, whose monitor is the loop input. The window plays through the real
// backend, the backend records the loop as the path check records one (its
// lead left out), and measure::measure reads the figures. The plugin writes
// sum(m_k T_k(x)) / sum(|m_k|) for each sample x, T_k the Chebyshev
// polynomials, with its DC taken out; the figures expected are computed
// here from that polynomial applied to the written frames at the stream's
// volume, by a direct DFT over one period of the signal: nothing of the
// measurement's own code. Both servers' module-ladspa-sink run the mono
// plugin once per channel of a stereo sink, so both channels are checked.
#include "form_on_server.h"
#include "server_waits.h"
#include "stand_ins.h"
#include "test_server.h"

#include "audio/path_recorder.h"
#include "measure/measurement.h"
#include "measure/signal_model.h"
#include "pathcheck/recording_plan.h"
#include "synth/synth.h"
#include "synth/written_stream.h"
#include "ui/noiseut1.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace sonivex::evidence {
namespace {

using ui::testing::FormOnServer;

constexpr char PLUGIN_PATH[] = "/usr/lib/ladspa/harmonic_gen_1220.so";
constexpr char GENERATOR_SINK[] = "loop_harmonics";
constexpr char LOOP_SINK[] = "loop_input";
// The magnitudes of harmonics 1 to 10, both signs, falling from -6 dB to
// -46 dB against the fundamental: every control counts.
constexpr std::array<double, 10> MAGNITUDES = {1.0, 0.5, -0.3, 0.2, -0.1, 0.05, 0.03, -0.02, 0.01, 0.005};
// The plugin computes in float and its DC filter passes 1 kHz to 22 kHz
// within a few thousandths of a dB alike (measured with applyplugin); a loop
// resampled at 48 kHz adds less than that below 20 kHz. 0.1 dB is about
// 1.2 % of a component's amplitude.
constexpr double LEVEL_WITHIN_DB = 0.1;
constexpr double RATIO_WITHIN_SHARE = 0.02;
constexpr int RECORDING_WITHIN_MS = 20'000;
constexpr double PERCENT = 100.0;

double chebyshev(std::size_t k, double x)
{
    double previous = 1.0;
    double current = x;
    if (k == 0)
        return previous;
    for (std::size_t n = 1; n < k; ++n) {
        const double next = 2.0 * x * current - previous;
        previous = current;
        current = next;
    }
    return current;
}

double generator(double x)
{
    double sum = 0.0;
    double norm = 0.0;
    for (std::size_t k = 0; k < MAGNITUDES.size(); ++k) {
        sum += MAGNITUDES[k] * chebyshev(k + 1, x);
        norm += std::abs(MAGNITUDES[k]);
    }
    return sum / norm;
}

// One channel of one period of the written signal at the stream's gain
// through the generator: the amplitude at `hz`, by a direct DFT (the
// period holds a whole number of cycles of every product).
class ExpectedChannel {
public:
    ExpectedChannel(synth::Signal s, std::size_t channel, double gain)
        : period_(measure::periodFrames(s))
    {
        for (const synth::Frame& f : synth::writtenFrames(s, period_)) {
            const double x = gain * (channel == 0 ? f.left : f.right) / static_cast<double>(synth::SINE_SCALE);
            samples_.push_back(generator(x));
        }
    }

    double amplitudeAt(double hz) const
    {
        std::complex<double> sum;
        const double step = 2.0 * std::numbers::pi * hz / synth::SAMPLE_RATE_HZ;
        for (std::size_t n = 0; n < samples_.size(); ++n)
            sum += samples_[n] * std::polar(1.0, -step * static_cast<double>(n));
        return 2.0 * std::abs(sum) / static_cast<double>(period_);
    }

private:
    std::size_t period_;
    std::vector<double> samples_;
};

double db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Hears when the backend's recording has ended; only sets a flag.
class EndedFlag : public audio::RecordingListener {
public:
    void recordingEnded() override { ended = true; }
    std::atomic<bool> ended{false};
};

class LoopThroughAHarmonicGenerator : public FormOnServer {
protected:
    void SetUp() override
    {
        if (!audio::testing::testServerAvailable())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
        if (!std::filesystem::exists(PLUGIN_PATH))
            GTEST_SKIP() << "no " << PLUGIN_PATH << " (swh-plugins)";
        // At the stream's rate, so that PipeWire 0.3's graph converts
        // nowhere on the loop (1.4.2 keeps it at 48 kHz and the recording
        // is resampled), and in float: PulseAudio's default of 16 bits
        // would round the generator's output, and a tone's rounding, which
        // repeats with it, lands on its harmonics (H9 was 0.15 dB off).
        std::string said;
        ASSERT_TRUE(made.module(std::string("module-null-sink sink_name=") + LOOP_SINK + " format=float32le rate=" +
                                    std::to_string(synth::SAMPLE_RATE_HZ) + " channels=" + std::to_string(synth::CHANNELS),
                                &said))
            << said;
        ASSERT_TRUE(made.hasSink(LOOP_SINK));
        std::string controls;
        for (const double m : MAGNITUDES) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%g", controls.empty() ? "" : ",", m);
            controls += text;
        }
        ASSERT_TRUE(made.module(std::string("module-ladspa-sink sink_name=") + GENERATOR_SINK + " sink_master=" +
                                    LOOP_SINK + " plugin=harmonic_gen_1220 label=harmonicGen control=" + controls,
                                &said))
            << said;
        ASSERT_TRUE(made.hasSink(GENERATOR_SINK));
        made.setDefaultSink(GENERATOR_SINK);
        // As the program starts: the backend, then the window.
        form.reset();
        useServer();
        form = std::make_unique<ui::TForm1>(&*backend);
        showAndActivate();
    }

    // Before the sinks go: the window's stream plays to them.
    void TearDown() override { form.reset(); }

    // `s` played to the generator and recorded at the loop's input as the
    // path check records it, then measured against the frames written.
    struct Looped {
        audio::Recording recording;
        measure::Measurement measurement;
    };
    Looped playAndMeasure(synth::Signal s)
    {
        control<QRadioButton>(std::string(synth::infoOf(s).button).c_str())->click();
        if (!ui::noiseut1::state().stream.TestOn)
            control<QPushButton>("btn_noiseOnOff")->click();
        EXPECT_TRUE(QTest::qWaitFor([] { return ui::noiseut1::state().stream.TestOn; }, audio::testing::WINDOW_ANSWER_MS))
            << "the signal did not start";
        EndedFlag flag;
        const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(pathcheck::RECORDED_SECONDS));
        const auto failure =
            backend->startRecording(ui::noiseut1::state().stream.hWaveOut, std::string(LOOP_SINK) + ".monitor", length, flag);
        EXPECT_FALSE(failure.has_value()) << "the loop's recording did not start";
        if (!failure) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return flag.ended.load(); }, RECORDING_WITHIN_MS))
                << "the loop's recording did not end";
        }
        Looped r{backend->endRecording(), {}};
        EXPECT_FALSE(r.recording.failure.has_value()) << "the loop's recording failed";
        const std::size_t frames = r.recording.samples.size() / synth::CHANNELS;
        // More written frames than recorded, whatever its rate: a tone's
        // place is found modulo its period.
        const std::vector<synth::Frame> written = synth::writtenFrames(s, 2 * frames + synth::SAMPLE_RATE_HZ);
        // As the path check: the lead left out, which may still hold the
        // signal played before.
        const auto kept = pathcheck::comparedSamples(r.recording.samples.size(), written.size(), r.recording.source.rateHz);
        EXPECT_TRUE(kept.has_value()) << "too little recorded";
        if (!kept)
            return r;
        const std::span<const float> compared =
            std::span<const float>(r.recording.samples).subspan(kept->begin, kept->end - kept->begin);
        r.measurement = measure::measure({s, written, compared, synth::CHANNELS, r.recording.source.rateHz});
        std::cout << "[ loop     ] " << synth::infoOf(s).caption << ": " << frames << " frames at "
                  << r.recording.source.rateHz << " Hz, stream gain " << r.recording.streamVolume.left << ", "
                  << (r.measurement.alignment.resampled ? "resampled" : "sample for sample") << "\n";
        return r;
    }

    audio::testing::StandIns made{audio::testing::testServerAddress()};
};

double gainOf(const audio::Recording& r, std::size_t channel)
{
    return channel == 0 ? r.streamVolume.left : r.streamVolume.right;
}

TEST_F(LoopThroughAHarmonicGenerator, TheTonesHarmonicsAndThdAreThoseOfThePolynomialAtTheTonesLevel)
{
    const Looped r = playAndMeasure(synth::Signal::Sine1050);
    const measure::Measurement& m = r.measurement;
    ASSERT_EQ(m.outcome, measure::Outcome::Measured);
    ASSERT_TRUE(m.tone.has_value());
    ASSERT_EQ(m.tone->channels.size(), synth::CHANNELS);
    const double f1 = m.tone->fundamentalHz;
    for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
        const ExpectedChannel expected(synth::Signal::Sine1050, ch, gainOf(r.recording, ch));
        const double fundamental = expected.amplitudeAt(f1);
        const measure::ChannelTone& got = m.tone->channels[ch];
        double squares = 0.0;
        std::cout << "[ harmonic ] channel " << ch << ": H, measured dB, expected dB\n";
        for (std::size_t h = 0; h < measure::HARMONICS; ++h) {
            const double amplitude = expected.amplitudeAt(f1 * static_cast<double>(h + 2));
            squares += amplitude * amplitude;
            const double want = db(amplitude / fundamental);
            // Past H10 the polynomial leaves only the quantisation's own
            // products, far below the generator's: named, not compared.
            if (h + 2 > MAGNITUDES.size())
                continue;
            std::cout << "  H" << h + 2 << " " << got.harmonicsDb[h].value << " " << want << "\n";
            EXPECT_NEAR(got.harmonicsDb[h].value, want, LEVEL_WITHIN_DB) << "H" << h + 2 << ", channel " << ch;
        }
        const double thd = std::sqrt(squares) / fundamental;
        std::cout << "  THD " << PERCENT * got.thd.value << " % against " << PERCENT * thd << " %\n";
        EXPECT_NEAR(got.thd.value, thd, RATIO_WITHIN_SHARE * thd) << "channel " << ch;
    }
}

// The two-tone signals' products through the same polynomial, as the
// measurement's conventions define them (IEC 60268-3).
struct Intermodulation {
    synth::Signal signal;
    double d2;
    double d3;
};

Intermodulation expectedIntermodulation(synth::Signal s, double gain, std::size_t channel)
{
    const ExpectedChannel e(s, channel, gain);
    const auto [lowHz, highHz] = measure::tonesOf(s);
    const double f1 = lowHz;
    const double f2 = highHz;
    if (synth::infoOf(s).rule == synth::Rule::Mix4to1) {
        const double carrier = e.amplitudeAt(f2);
        return {s, (e.amplitudeAt(f2 - f1) + e.amplitudeAt(f2 + f1)) / carrier,
                (e.amplitudeAt(f2 - 2 * f1) + e.amplitudeAt(f2 + 2 * f1)) / carrier};
    }
    const double both = e.amplitudeAt(f1) + e.amplitudeAt(f2);
    return {s, e.amplitudeAt(f2 - f1) / both, (e.amplitudeAt(2 * f1 - f2) + e.amplitudeAt(2 * f2 - f1)) / both};
}

TEST_F(LoopThroughAHarmonicGenerator, TheTwoTonePairsIntermodulationIsThatOfThePolynomial)
{
    for (const synth::Signal s : {synth::Signal::Imd60_7000, synth::Signal::Imd5000_6000}) {
        const Looped r = playAndMeasure(s);
        const measure::Measurement& m = r.measurement;
        ASSERT_EQ(m.outcome, measure::Outcome::Measured) << synth::infoOf(s).caption;
        for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
            const Intermodulation want = expectedIntermodulation(s, gainOf(r.recording, ch), ch);
            double d2 = 0.0;
            double d3 = 0.0;
            if (m.smpte) {
                ASSERT_EQ(m.smpte->channels.size(), synth::CHANNELS);
                d2 = m.smpte->channels[ch].d2.value;
                d3 = m.smpte->channels[ch].d3.value;
            } else {
                ASSERT_TRUE(m.differenceFrequency.has_value()) << synth::infoOf(s).caption;
                ASSERT_EQ(m.differenceFrequency->channels.size(), synth::CHANNELS);
                d2 = m.differenceFrequency->channels[ch].d2.value;
                d3 = m.differenceFrequency->channels[ch].d3.value;
            }
            std::cout << "[ imd      ] " << synth::infoOf(s).caption << ", channel " << ch << ": d2 " << PERCENT * d2
                      << " % against " << PERCENT * want.d2 << " %, d3 " << PERCENT * d3 << " % against "
                      << PERCENT * want.d3 << " %\n";
            EXPECT_NEAR(d2, want.d2, RATIO_WITHIN_SHARE * want.d2) << synth::infoOf(s).caption << ", channel " << ch;
            EXPECT_NEAR(d3, want.d3, RATIO_WITHIN_SHARE * want.d3) << synth::infoOf(s).caption << ", channel " << ch;
        }
    }
}

} // namespace
} // namespace sonivex::evidence
