// A recording of one of the seven signals measured against the frames
// that made it: the figures audio people quote for that signal, and the
// null residual of every signal, each with its convention named (the
// headers of the figures name theirs; the words and the flat view carry
// them).
//
// The recording is float, mono or interleaved stereo, at any rate, and may
// start anywhere in the written frames given. It is first lined up:
// its first sound is found among the written frames by cross-correlation
// (a whole frame), then the rate ratio of its clock to the written frames'
// and the part of a frame are fitted by least squares over the whole
// recording (a tone: its phase block by block; the noise: its delay
// segment by segment). A recording at another rate than 44,100 Hz, or one
// whose clock drifts by more than a hundredth of a frame over its length,
// is resampled onto the written frames' grid by band-limited
// interpolation, drift and the part of a frame taken out, before any
// figure; any other is measured sample for sample as it is, the part of a
// frame taken out of the spectra. Every figure is then read at 44,100 Hz.
// A mono recording is set beside the written left channel.
//
// Pure computation; any thread, several at once.
#pragma once

#include "measure/intermodulation.h"
#include "measure/noise_response.h"
#include "measure/null_residual.h"
#include "measure/square_figures.h"
#include "measure/tone_figures.h"
#include "synth/signals.h"
#include "synth/stereo.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonivex::measure {

struct MeasureInput {
    synth::Signal signal = synth::Signal::Noise;
    // A stretch of the frames written that covers the recording, with room
    // for where it may start; for a tone, at least a second more than the
    // recording's first probe.
    std::span<const synth::Frame> written{};
    // `channels` samples a frame (1 or 2), left first.
    std::span<const float> recording{};
    std::size_t channels = 2;
    std::uint32_t rateHz = 0;
};

enum class Outcome {
    Measured,
    Silent,       // nothing in the recording rises above -120 dBFS
    NotTheSignal, // sound, but the written frames explain too little of it
    TooShort,     // too little recording, or written frames, to measure
};

struct Alignment {
    // The written frame (from the first of those given, with its part of
    // a frame) heard at the recording's first frame. A tone repeats every
    // periodFrames frames: its latency is known only modulo that, and is
    // given from 0 up to it.
    double latencyFrames = 0.0;
    std::size_t periodFrames = 0;
    // How much faster the recording's clock ran than the written frames',
    // in parts per million.
    double driftPpm = 0.0;
    bool resampled = false;
    // The share of the first sound's power that the written frames explain
    // at the whole-frame offset found, and each channel's polarity there
    // (+1, or -1 inverted; a tone's is taken as +1 on the left).
    double share = 0.0;
    std::vector<int> polarity;
    // Frames measured, at 44,100 Hz.
    std::size_t framesMeasured = 0;
};

struct Measurement {
    Outcome outcome = Outcome::TooShort;
    synth::Signal signal = synth::Signal::Noise;
    std::size_t channels = 0;
    std::uint32_t rateHz = 0;
    Alignment alignment;
    // One-second blocks (tones) or noise segments averaged.
    std::size_t blocks = 0;
    // The signal's own figures: one of these, by signal.
    std::optional<ToneFigures> tone;              // 1,050 Hz, either phase
    std::optional<SquareFigures> square;          // 441 Hz square
    std::optional<SmpteFigures> smpte;            // 60 Hz + 7 kHz
    std::optional<DifferenceFrequencyFigures> differenceFrequency; // the twin tones
    std::optional<NoiseFigures> noise;            // white noise
    // Every signal's, per channel.
    std::vector<ChannelResidual> residual;
    // A tone signal's recorded spectrum per channel, for pictures of it:
    // the synchronous average's power per bin (a share of the mean square,
    // bin k at k hertz), the products that repeat with the signal kept and
    // the noise averaged down.
    std::vector<std::vector<double>> averagedPowerPerBin;
};

// Throws std::invalid_argument for channels other than 1 or 2, or a rate
// of 0.
Measurement measure(const MeasureInput& input);

// Tuning, named for the words and the tests.
inline constexpr double SILENCE_DBFS = -120.0;
inline constexpr double TONE_MIN_SHARE = 0.25;
// Noise at a wrong offset explains about one over its samples.
inline constexpr double NOISE_MIN_SHARE = 0.05;
inline constexpr std::size_t PROBE_FRAMES = 16'384;
inline constexpr double DRIFT_NEGLIGIBLE_FRAMES = 0.01;

} // namespace sonivex::measure
