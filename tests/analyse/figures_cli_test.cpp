// sonivex-analyse's figures as a user gets them. On WAV files the tests
// write from the synthesis's own frames through changes with a closed-form
// answer (the measurement tests' models): each figure within 2 % of its
// answer, the drift within 1 ppm. Every signal's JSON holds the figures it
// must, each with its convention. Silence and another signal are told as
// such, with status 2. And on files sox made from the written frames:
// what each of its effects must show.
#include "measure/arithmetic_floor.h"
#include "measure/bands.h"
#include "measure/noise_response.h"
#include "measure/signal_model.h"
#include "render/signal_names.h"
#include "units/figures.h"

#include "analyse_run.h"
#include "json_value.h"
#include "known_changes.h"
#include "recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sonivex::analyse::test {
namespace {

using pathcheck::test::heard;
using pathcheck::test::writtenFrames;
using sonivex::testing::Outcome;
using synth::Signal;

constexpr std::size_t SECOND = synth::SAMPLE_RATE_HZ;
constexpr std::size_t AT = SECOND / 3 + 5;
// A second more than the three one-second blocks: the tone's lining up
// takes a few frames from either end.
constexpr std::size_t RECORDED_FRAMES = 4 * SECOND;
constexpr double RATIO_TOLERANCE = 0.02;
constexpr double DRIFT_TOLERANCE_PPM = 1.0;
constexpr double PERCENT = 100.0;
constexpr double PPM = 1e-6;
// The written tones' amplitudes in full scale.
constexpr double SMPTE_LOW_A = 0.8;
constexpr double TWIN_A = 0.5;
constexpr double TONE_A = 1.0;
// Below this a residual is double precision's rounding.
constexpr double NO_RESIDUAL_DB = -200.0;

const Encoding INT16{PCM, 16};
const Encoding FLOAT32{IEEE_FLOAT, 32};

std::vector<synth::Frame> heardFrames(Signal s, std::size_t frames = RECORDED_FRAMES)
{
    std::vector<synth::Frame> w = writtenFrames(s, AT + frames);
    return {w.begin() + static_cast<std::ptrdiff_t>(AT), w.end()};
}

std::vector<float> leftOnly(std::span<const float> stereo)
{
    std::vector<float> mono;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        mono.push_back(stereo[i]);
    return mono;
}

// A figure of one channel: a stereo recording's per-channel figure is a
// list, a mono one's the value itself.
double channelValue(const JsonValue& figure, std::size_t ch)
{
    const JsonValue& v = figure.kind == JsonValue::Kind::Array ? figure[ch] : figure;
    if (v.kind != JsonValue::Kind::Number)
        throw std::runtime_error("a figure that is not a number");
    return v.number;
}

void expectNear(double measured, double expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(measured, expected, tolerance) << what << ": expected " << expected;
}

class AnalyseFigures : public AnalyseRun {
protected:
    // The binary's JSON on a file, read as JSON.
    JsonValue figuresOf(Signal s, const std::string& path, int status = 0)
    {
        const Outcome o = analyse({"--signal", std::string(render::nameOf(s)), "--json", path});
        EXPECT_EQ(o.exitCode, status) << o.err;
        return parseJson(o.out);
    }
};

// The measurement tests' closed forms, now through the file and the binary.
TEST_F(AnalyseFigures, MeetTheClosedFormsOfKnownChangesInAFile)
{
    constexpr double A = 0.05;
    constexpr double B = 0.02;
    // y = x + b x^3 on A cos: H3 = b A^3 / 4 against A + (3/4) b A^3.
    const double toneThd = B * TONE_A * TONE_A * TONE_A / 4.0 / (TONE_A + 0.75 * B * TONE_A * TONE_A * TONE_A);
    const auto drawnBent = [](Signal s, double ppm) {
        // The tone drawn band-limited at the instants of a clock `ppm`
        // fast, from a period's start on, then bent by A x^2.
        const std::vector<synth::Frame> w = writtenFrames(s, AT + RECORDED_FRAMES);
        const std::size_t p = measure::periodFrames(s);
        const std::size_t start = AT - AT % p;
        std::vector<float> r = measure::test::drawnAt(std::span(w).subspan(start, p), static_cast<double>(AT - start),
                                                      1.0 / (1.0 + ppm * PPM), RECORDED_FRAMES);
        for (float& v : r)
            v = static_cast<float>(v + A * v * v);
        return r;
    };
    struct Case {
        const char* what;
        Signal signal;
        std::function<std::vector<float>()> recording;
        std::uint16_t channels;
        std::vector<std::pair<std::string, double>> figures; // each within 2 % of itself
        std::optional<double> driftPpm;
    };
    const Case cases[] = {
        {"the SMPTE pair through y = x + a x^2", Signal::Imd60_7000,
         [] { return measure::test::bent(heardFrames(Signal::Imd60_7000), A, 0.0); }, 2,
         {{"smpte_d2_percent", PERCENT * 2.0 * A * SMPTE_LOW_A}, {"smpte_percent", PERCENT * 2.0 * A * SMPTE_LOW_A}},
         std::nullopt},
        {"the 1,050 Hz tone through y = x + b x^3", Signal::Sine1050,
         [] { return measure::test::bent(heardFrames(Signal::Sine1050), 0.0, B); }, 2,
         {{"thd_percent", PERCENT * toneThd}}, std::nullopt},
        {"the 5/6 kHz pair through y = x + a x^2", Signal::Imd5000_6000,
         [] { return measure::test::bent(heardFrames(Signal::Imd5000_6000), A, 0.0); }, 2,
         {{"dfd_d2_percent", PERCENT * A * TWIN_A / 2.0}}, std::nullopt},
        {"the SMPTE pair on a clock 50 ppm fast", Signal::Imd60_7000, [&] { return drawnBent(Signal::Imd60_7000, 50.0); },
         2, {{"smpte_d2_percent", PERCENT * 2.0 * A * SMPTE_LOW_A}}, 50.0},
        {"the 8/9 kHz pair on a clock 50 ppm slow", Signal::Imd8000_9000,
         [&] { return drawnBent(Signal::Imd8000_9000, -50.0); }, 2, {{"dfd_d2_percent", PERCENT * A * TWIN_A / 2.0}},
         -50.0},
        {"a mono take of the 1,050 Hz tone through y = x + b x^3", Signal::Sine1050,
         [] { return leftOnly(measure::test::bent(heardFrames(Signal::Sine1050), 0.0, B)); }, 1,
         {{"thd_percent", PERCENT * toneThd}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonValue j =
            figuresOf(c.signal, file("take.wav", wavFile(c.recording(), FLOAT32, synth::SAMPLE_RATE_HZ, c.channels)));
        ASSERT_EQ(j["outcome"].text, "measured");
        EXPECT_EQ(j["channels"].number, c.channels);
        for (const auto& [key, expected] : c.figures)
            for (std::size_t ch = 0; ch < c.channels; ++ch)
                expectNear(channelValue(j[key], ch), expected, RATIO_TOLERANCE * expected, key);
        if (c.driftPpm)
            expectNear(j["drift_ppm"].number, *c.driftPpm, DRIFT_TOLERANCE_PPM, "drift_ppm");
    }
}

TEST_F(AnalyseFigures, GiveEverySignalsKeysEachWithItsConventionAndTheWordsBesideTheVerdict)
{
    const std::vector<std::string> everySignals{"drift_ppm", "latency_frames", "residual_db", "stimulus_floor_db"};
    const std::vector<std::string> tone{"level_dbfs", "gain_db", "thd_percent", "thd_db", "thdn_db", "sinad_db",
                                        "noise_a_dbfs", "harmonics_db", "phase_deg"};
    struct Case {
        Signal signal;
        std::vector<std::string> keys;
    };
    std::vector<std::string> antiphase = tone;
    antiphase.push_back("polarity");
    const Case cases[] = {
        {Signal::Sine1050, tone},
        {Signal::Sine1050Antiphase, antiphase},
        {Signal::Noise, {"response_db", "coherence", "polarity"}},
        {Signal::Square441, {"rise_time_us", "overshoot_percent", "tilt_percent"}},
        {Signal::Imd60_7000, {"smpte_d2_percent", "smpte_d3_percent", "smpte_percent"}},
        {Signal::Imd5000_6000, {"dfd_d2_percent", "dfd_d3_percent"}},
        {Signal::Imd8000_9000, {"dfd_d2_percent", "dfd_d3_percent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(render::nameOf(c.signal));
        const std::string path = file("exact.wav", wavFile(heard(heardFrames(c.signal)), INT16, synth::SAMPLE_RATE_HZ));
        const JsonValue j = figuresOf(c.signal, path);
        EXPECT_EQ(j["verdict"].text, "exact");
        EXPECT_EQ(j["outcome"].text, "measured");
        std::vector<std::string> keys = everySignals;
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        for (const std::string& key : keys) {
            ASSERT_TRUE(j.has(key)) << key;
            EXPECT_TRUE(j["spreads"].has(key)) << key;
            EXPECT_FALSE(j["conventions"][key].text.empty()) << key;
        }
        // Every figure the conventions name is given, and only those.
        for (const auto& [key, convention] : j["conventions"].members)
            EXPECT_TRUE(j.has(key)) << key;
        // An exact recording leaves no residual but the arithmetic's
        // rounding, or none at all: minus infinity, null.
        for (std::size_t ch = 0; ch < 2; ++ch)
            EXPECT_TRUE(j["residual_db"][ch].isNull() || j["residual_db"][ch].number < NO_RESIDUAL_DB);
        EXPECT_NEAR(j["drift_ppm"].number, 0.0, 1e-6);

        const Outcome words = analyse({"--signal", std::string(render::nameOf(c.signal)), path});
        EXPECT_EQ(words.exitCode, 0);
        const std::size_t verdict = words.out.find("Verdict: exact.\n");
        const std::size_t figures = words.out.find("\nFigures: " + std::string(synth::infoOf(c.signal).caption));
        EXPECT_NE(verdict, std::string::npos) << words.out;
        EXPECT_NE(figures, std::string::npos) << words.out;
        EXPECT_LT(verdict, figures);
        EXPECT_NE(words.out.find(j["figures_words"].text.substr(0, 40)), std::string::npos);
    }
    // A noise's response in every third octave of each channel.
    const JsonValue noise =
        figuresOf(Signal::Noise, file("noise.wav", wavFile(heard(heardFrames(Signal::Noise)), INT16, synth::SAMPLE_RATE_HZ)));
    EXPECT_EQ(noise["response_db"].items.size(), 2u);
    EXPECT_EQ(noise["response_db"][1].items.size(), measure::thirdOctaves().size());
    EXPECT_EQ(noise["response_bands_hz"].items.size(), measure::thirdOctaves().size());
}

// What the arithmetic cannot resolve carries no number. An exact file of
// each signal leaves a residual (and a tone an A-weighted noise) beneath
// the floor an FFT's rounding sets against the recording's power: null,
// the floor beside it, and the words call it nil below that floor. A tone's
// or the noise's file scaled in float keeps its rounding, about -150 dB,
// above the floor: a number.
TEST_F(AnalyseFigures, CarryNoResidualBeneathTheArithmeticsFloorButOneAboveIt)
{
    constexpr float FLOAT_GAIN = 0.7F;
    constexpr double FLOAT_ROUNDING_ABOVE_DB = -170.0;
    constexpr double FLOAT_ROUNDING_BELOW_DB = -130.0;
    // Nine significant digits.
    constexpr double JSON_DIGITS_DB = 1e-5;
    for (const synth::SignalInfo& info : synth::SIGNALS) {
        const Signal s = info.signal;
        SCOPED_TRACE(render::nameOf(s));
        const double floorDb =
            measure::arithmeticFloorDb(measure::isTone(s) ? measure::BLOCK_FRAMES : measure::NOISE_SEGMENT_FRAMES);
        const JsonValue j = figuresOf(s, file("exact.wav", wavFile(heard(heardFrames(s)), INT16, synth::SAMPLE_RATE_HZ)));
        ASSERT_EQ(j["outcome"].text, "measured");
        for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
            EXPECT_TRUE(j["residual_db"][ch].isNull()) << j["residual_db"][ch].number;
            EXPECT_NEAR(channelValue(j["arithmetic_floor_db"], ch), floorDb, JSON_DIGITS_DB);
            if (synth::infoOf(s).rule == synth::Rule::TwoSine) {
                EXPECT_TRUE(j["noise_a_dbfs"][ch].isNull()) << j["noise_a_dbfs"][ch].number;
            }
        }
        const std::string& words = j["figures_words"].text;
        EXPECT_NE(words.find("Left nil, below the arithmetic's floor of " + units::signedFigure(floorDb, 1) + " dB"),
                  std::string::npos)
            << words;
    }
    // The square's and the pairs' rounding repeats with them and lands on
    // their own tones, which the fitted response takes in: the 1,050 Hz
    // tone's lands on its harmonics, the noise's anywhere.
    for (const Signal s : {Signal::Sine1050, Signal::Noise}) {
        SCOPED_TRACE(render::nameOf(s));
        std::vector<float> scaled = heard(heardFrames(s));
        for (float& v : scaled)
            v *= FLOAT_GAIN;
        const JsonValue f = figuresOf(s, file("scaled.wav", wavFile(scaled, FLOAT32, synth::SAMPLE_RATE_HZ)));
        ASSERT_EQ(f["outcome"].text, "measured");
        for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
            ASSERT_EQ(f["residual_db"][ch].kind, JsonValue::Kind::Number) << f["figures_words"].text;
            const double residual = f["residual_db"][ch].number;
            EXPECT_GT(residual, FLOAT_ROUNDING_ABOVE_DB);
            EXPECT_LT(residual, FLOAT_ROUNDING_BELOW_DB);
        }
    }
}

// A file rendered from a fresh start is the stimulus itself, however long:
// the fresh start's first frames (the square's first sample is not its own
// a period on) are found where they were written and every frame is
// compared, each block against the frames it holds. The lengths end the
// last block at a second's edge, just before it and just after; a lead-in
// of silence puts the first sound later in the file.
TEST_F(AnalyseFigures, ReadNoResidualInAnExactFileFromAFreshStartOfAnyLength)
{
    struct Length {
        std::size_t silence;
        std::size_t sound;
    };
    const Length lengths[] = {{0, 2 * SECOND}, {0, 3 * SECOND}, {0, 3 * SECOND + SECOND / 4}, {0, 5 * SECOND - 1},
                              {SECOND / 10, 3 * SECOND}};
    for (const synth::SignalInfo& info : synth::SIGNALS) {
        for (const Length& l : lengths) {
            SCOPED_TRACE(std::string(info.renderName) + ", " + std::to_string(l.silence) + " frames of silence then " +
                         std::to_string(l.sound));
            std::vector<float> samples(synth::CHANNELS * l.silence, 0.0F);
            const std::vector<float> sound = heard(writtenFrames(info.signal, l.sound));
            samples.insert(samples.end(), sound.begin(), sound.end());
            const JsonValue j = figuresOf(info.signal, file("fresh.wav", wavFile(samples, INT16, synth::SAMPLE_RATE_HZ)));
            ASSERT_EQ(j["outcome"].text, "measured");
            EXPECT_EQ(j["verdict"].text, "exact");
            // Every frame from the first sound on (a tone's first frame, a
            // sine's zero, is silence) is compared.
            const auto firstSound = static_cast<std::size_t>(
                std::find_if(sound.begin(), sound.end(), [](float x) { return x != 0.0F; }) - sound.begin());
            EXPECT_EQ(j["frames_compared"].number, static_cast<double>(l.sound - firstSound / synth::CHANNELS));
            for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch)
                EXPECT_TRUE(j["residual_db"][ch].isNull()) << j["figures_words"].text;
        }
    }
}

// The same floor for every figure that is a product against a tone. On an
// exact file the SMPTE pair's sidebands and the square's tilt lie beneath
// it: null, and nil in the words; the antiphase tone's paths are exactly
// in phase (the right's written half turn is the stimulus's, not the
// path's). What the 16-bit stimulus itself holds stays a number: the
// 1,050 Hz tone's THD, and the twin tones' products, the written pair's
// own, given beside them. Scaled in float, the SMPTE pair keeps its
// rounding's sidebands, far above the floor.
TEST_F(AnalyseFigures, CarryNoProductBeneathTheArithmeticsFloorButTheStimulussOwn)
{
    constexpr double WRITTEN_TONE_THD_DB = -95.5;
    constexpr double THD_TOLERANCE_DB = 0.1;
    constexpr double FLOAT_ROUNDING_ABOVE_DB = -200.0;
    constexpr float FLOAT_GAIN = 0.7F;
    const auto exact = [&](Signal s) {
        return figuresOf(s, file("exact.wav", wavFile(heard(writtenFrames(s, RECORDED_FRAMES)), INT16,
                                                      synth::SAMPLE_RATE_HZ)));
    };
    struct Case {
        Signal signal;
        std::function<void(const JsonValue&, std::size_t)> expect;
    };
    const Case cases[] = {
        {Signal::Imd60_7000,
         [](const JsonValue& j, std::size_t ch) {
             for (const char* key : {"smpte_d2_percent", "smpte_d3_percent", "smpte_percent", "smpte_db",
                                     "smpte_rms_percent", "written_smpte_percent"})
                 EXPECT_TRUE(j[key][ch].isNull()) << key;
             EXPECT_NE(j["figures_words"].text.find("SMPTE IMD nil, below the arithmetic's floor"), std::string::npos);
         }},
        {Signal::Square441,
         [](const JsonValue& j, std::size_t ch) {
             EXPECT_TRUE(j["tilt_percent"][ch][0].isNull());
             EXPECT_TRUE(j["tilt_percent"][ch][1].isNull());
             EXPECT_NE(j["figures_words"].text.find("tilt nil, below the arithmetic's floor"), std::string::npos);
         }},
        {Signal::Sine1050Antiphase,
         [](const JsonValue& j, std::size_t) {
             EXPECT_EQ(j["phase_deg"].number, 0.0);
             EXPECT_EQ(j["phase_us"].number, 0.0);
             EXPECT_EQ(j["polarity"][1].number, 1.0);
         }},
        {Signal::Sine1050,
         [](const JsonValue& j, std::size_t ch) {
             EXPECT_NEAR(j["thd_db"][ch].number, WRITTEN_TONE_THD_DB, THD_TOLERANCE_DB);
         }},
        {Signal::Imd5000_6000,
         [](const JsonValue& j, std::size_t ch) {
             for (const char* key : {"dfd_d2_percent", "dfd_d3_percent"}) {
                 ASSERT_EQ(j[key][ch].kind, JsonValue::Kind::Number) << key;
                 EXPECT_GT(j[key][ch].number, 0.0) << key;
                 EXPECT_EQ(j[key][ch].number, j["written_" + std::string(key)][ch].number) << key;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(render::nameOf(c.signal));
        const JsonValue j = exact(c.signal);
        ASSERT_EQ(j["outcome"].text, "measured");
        for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch)
            c.expect(j, ch);
    }
    std::vector<float> scaled = heard(writtenFrames(Signal::Imd60_7000, RECORDED_FRAMES));
    for (float& v : scaled)
        v *= FLOAT_GAIN;
    const JsonValue f = figuresOf(Signal::Imd60_7000, file("scaled.wav", wavFile(scaled, FLOAT32, synth::SAMPLE_RATE_HZ)));
    for (std::size_t ch = 0; ch < synth::CHANNELS; ++ch) {
        ASSERT_EQ(f["smpte_db"][ch].kind, JsonValue::Kind::Number);
        EXPECT_GT(f["smpte_db"][ch].number, FLOAT_ROUNDING_ABOVE_DB);
    }
}

TEST_F(AnalyseFigures, TellSilenceAndAnotherSignalAsSuchWithStatusTwo)
{
    const std::vector<float> silence(2 * RECORDED_FRAMES, 0.0f);
    // Below the measurement's threshold of sound: silence all the same.
    std::vector<float> almost(silence.size(), 0.0f);
    for (std::size_t i = 0; i < almost.size(); i += 97)
        almost[i] = 1e-7f;
    struct Case {
        const char* what;
        Signal analysedAs;
        std::vector<float> recording;
        std::uint16_t channels;
        const char* outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"digital silence", Signal::Sine1050, silence, 2, "silent", "The recording is silent"},
        {"mono silence", Signal::Noise, leftOnly(silence), 1, "silent", "The recording is silent"},
        {"a hundred and forty dB down", Signal::Noise, almost, 2, "silent", "The recording is silent"},
        {"noise, analysed as the 1,050 Hz tone", Signal::Sine1050, heard(heardFrames(Signal::Noise)), 2,
         "not-the-signal", "The recording does not hold 1,050 Hz"},
        {"the 1,050 Hz tone, analysed as noise", Signal::Noise, heard(heardFrames(Signal::Sine1050)), 2,
         "not-the-signal", "The recording does not hold Random Noise"},
        {"the square, analysed as the SMPTE pair, mono", Signal::Imd60_7000,
         leftOnly(heard(heardFrames(Signal::Square441))), 1, "not-the-signal", "The recording does not hold IMD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = file("take.wav", wavFile(c.recording, FLOAT32, synth::SAMPLE_RATE_HZ, c.channels));
        const Outcome o = analyse({"--signal", std::string(render::nameOf(c.analysedAs)), "--json", path});
        EXPECT_EQ(o.exitCode, 2);
        const JsonValue j = parseJson(o.out);
        EXPECT_EQ(j["outcome"].text, c.outcome);
        EXPECT_EQ(j["verdict"].text, "not-heard");
        EXPECT_FALSE(j.has("thd_percent"));
        EXPECT_EQ(o.err.rfind("sonivex-analyse: " + path + ": " + c.reason, 0), 0u) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    }
}

// sox is found on PATH, as a user runs it.
std::optional<std::string> soxOnPath()
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string sox = (std::filesystem::path(dir.empty() ? "." : dir) / "sox").string();
        if (::access(sox.c_str(), X_OK) == 0)
            return sox;
    }
    return std::nullopt;
}

// Just above the written tones' own distortion, their 16-bit floor.
constexpr double WRITTEN_THD_PERCENT = 0.002;
constexpr double OVERDRIVEN_THD_PERCENT = 1.0;
constexpr double SPEED_PPM = -50.0;
constexpr double GAIN_DB = -6.0;
constexpr double HIGHPASS_HZ = 200.0;
// A band's mean against the filter at its centre.
constexpr double BAND_DB_TOLERANCE = 0.3;
constexpr double DB_TOLERANCE = 0.1;
constexpr double HALF_TURN_DEG = 180.0;
constexpr double DEGREES_TOLERANCE = 0.1;

class AnalyseSoxFiles : public AnalyseFigures {
protected:
    void SetUp() override
    {
        AnalyseFigures::SetUp();
        sox_ = soxOnPath();
        if (!sox_)
            GTEST_SKIP() << "sox is not on PATH (scripts/deps.sh test installs it): its files cannot be made";
    }

    // The written frames of `s` as a 16-bit file, through sox's `effects`.
    std::string soxFile(Signal s, const std::vector<std::string>& effects)
    {
        const std::string in = file("written.wav", wavFile(heard(heardFrames(s)), INT16, synth::SAMPLE_RATE_HZ));
        const std::string out = (dir_ / "sox.wav").string();
        std::vector<std::string> args{"-q", in, out};
        args.insert(args.end(), effects.begin(), effects.end());
        const Outcome o = sonivex::testing::runTool(*sox_, args);
        EXPECT_EQ(o.exitCode, 0) << "sox " << ::testing::PrintToString(args) << ": " << o.err;
        return out;
    }

    std::optional<std::string> sox_;
};

TEST_F(AnalyseSoxFiles, ShowWhatEachEffectDid)
{
    struct Case {
        const char* what;
        Signal signal;
        std::vector<std::string> effects;
        std::function<void(const JsonValue&)> expect;
    };
    const Case cases[] = {
        {"overdrive bends the tone: THD far above the written tone's", Signal::Sine1050, {"overdrive", "10"},
         [](const JsonValue& j) {
             EXPECT_EQ(j["verdict"].text, "processed");
             for (std::size_t ch = 0; ch < 2; ++ch)
                 EXPECT_GT(channelValue(j["thd_percent"], ch), OVERDRIVEN_THD_PERCENT);
         }},
        {"the tone as written, through sox's dither alone", Signal::Sine1050, {"gain", "0"},
         [](const JsonValue& j) {
             for (std::size_t ch = 0; ch < 2; ++ch)
                 EXPECT_LT(channelValue(j["thd_percent"], ch), WRITTEN_THD_PERCENT);
         }},
        // Played 50 ppm faster, the signal took fewer frames of the file:
        // the file's clock ran 50 ppm slow against the written frames'.
        {"speed 1.00005 on the SMPTE pair: a clock 50 ppm slow, no intermodulation", Signal::Imd60_7000,
         {"speed", "1.00005"},
         [](const JsonValue& j) {
             expectNear(j["drift_ppm"].number, SPEED_PPM, DRIFT_TOLERANCE_PPM, "drift_ppm");
             for (std::size_t ch = 0; ch < 2; ++ch)
                 EXPECT_LT(channelValue(j["smpte_percent"], ch), WRITTEN_THD_PERCENT);
         }},
        {"speed 1.00005 on noise", Signal::Noise, {"speed", "1.00005"},
         [](const JsonValue& j) { expectNear(j["drift_ppm"].number, SPEED_PPM, DRIFT_TOLERANCE_PPM, "drift_ppm"); }},
        // sox's highpass is the cookbook's two-pole Butterworth.
        {"highpass 200 Hz on noise: the filter's own response, band by band", Signal::Noise,
         {"gain", "-6", "highpass", "200"},
         [](const JsonValue& j) {
             const measure::test::Biquad filter = measure::test::highPass(HIGHPASS_HZ, 1.0 / std::sqrt(2.0));
             const auto& bands = measure::thirdOctaves();
             for (std::size_t b = 0; b < bands.size(); ++b) {
                 const auto [re, im] = measure::test::responseAt(filter, bands[b].nominalHz);
                 const double expected = GAIN_DB + 20.0 * std::log10(std::hypot(re, im));
                 for (std::size_t ch = 0; ch < 2; ++ch)
                     expectNear(j["response_db"][ch][b].number, expected, BAND_DB_TOLERANCE,
                                "band " + std::to_string(bands[b].nominalHz));
             }
         }},
        // Every signal but the antiphase tone is the same in both channels,
        // and its channels swapped are the tone half a period on: a swap
        // leaves every sample as written, and the path's polarity as it was.
        {"remix 2 1 on the antiphase tone: as written", Signal::Sine1050Antiphase, {"remix", "2", "1"},
         [](const JsonValue& j) {
             EXPECT_EQ(j["verdict"].text, "exact");
             EXPECT_EQ(j["polarity"][1].number, 1.0);
             EXPECT_NEAR(j["phase_deg"].number, 0.0, DEGREES_TOLERANCE);
         }},
        // The path's polarity: the left in both inverts the written right.
        {"remix 1 1 on the antiphase tone: the right's path inverted", Signal::Sine1050Antiphase,
         {"remix", "1", "1"},
         [](const JsonValue& j) {
             EXPECT_EQ(j["polarity"][1].number, -1.0);
             EXPECT_NEAR(std::abs(j["phase_deg"].number), HALF_TURN_DEG, DEGREES_TOLERANCE);
         }},
        {"remix 1 2v-1 on noise: the right inverted", Signal::Noise, {"gain", "-1", "remix", "1", "2v-1"},
         [](const JsonValue& j) {
             EXPECT_EQ(j["polarity"][0].number, 1.0);
             EXPECT_EQ(j["polarity"][1].number, -1.0);
         }},
        {"remix 1 2v0.5 on the tone: the right 6 dB down", Signal::Sine1050, {"remix", "1", "2v0.5"},
         [](const JsonValue& j) {
             EXPECT_NEAR(channelValue(j["gain_db"], 0), 0.0, DB_TOLERANCE);
             EXPECT_NEAR(channelValue(j["gain_db"], 1), 20.0 * std::log10(0.5), DB_TOLERANCE);
         }},
        {"remix 1: a mono file of the left", Signal::Square441, {"remix", "1"},
         [](const JsonValue& j) {
             EXPECT_EQ(j["channels"].number, 1.0);
             EXPECT_EQ(j["verdict"].text, "exact");
             EXPECT_EQ(j["rise_time_us"].kind, JsonValue::Kind::Number);
         }},
        {"rate 48000 on the 8/9 kHz pair: measured at its rate", Signal::Imd8000_9000, {"rate", "48000"},
         [](const JsonValue& j) {
             EXPECT_EQ(j["rate_hz"].number, 48'000.0);
             EXPECT_EQ(j["verdict"].text, "resampled");
             EXPECT_NEAR(j["drift_ppm"].number, 0.0, DRIFT_TOLERANCE_PPM);
             for (std::size_t ch = 0; ch < 2; ++ch)
                 EXPECT_LT(channelValue(j["dfd_d2_percent"], ch), WRITTEN_THD_PERCENT);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JsonValue j = figuresOf(c.signal, soxFile(c.signal, c.effects));
        ASSERT_EQ(j["outcome"].text, "measured");
        c.expect(j);
    }
}

TEST_F(AnalyseSoxFiles, RefuseTheFilesItCannotReadAndTellSoxsSilence)
{
    struct Case {
        const char* what;
        std::vector<std::string> options; // sox's output options
        std::vector<std::string> effects;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"8-bit", {"-b", "8"}, {}, 2, "8-bit integer samples"},
        {"u-law", {"-e", "u-law"}, {}, 2, "format tag 7"},
        {"three channels", {}, {"remix", "1", "2", "1"}, 2, "3 channels: the recording must be mono or stereo"},
        {"64-bit float", {"-e", "floating-point", "-b", "64"}, {}, 2, "64-bit float samples"},
        {"an AIFF file", {"-t", "aiff"}, {}, 2, "not a WAV file"},
        {"silence, undithered", {"-D"}, {"vol", "0"}, 2, "The recording is silent"},
    };
    const std::string in = file("written.wav", wavFile(heard(heardFrames(Signal::Noise)), INT16, synth::SAMPLE_RATE_HZ));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = (dir_ / "sox.wav").string();
        std::vector<std::string> args{"-q", in};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(out);
        args.insert(args.end(), c.effects.begin(), c.effects.end());
        const Outcome made = sonivex::testing::runTool(*sox_, args);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const Outcome o = analyse({"--signal", "noise", out});
        EXPECT_EQ(o.exitCode, c.status);
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    }
}

} // namespace
} // namespace sonivex::analyse::test
