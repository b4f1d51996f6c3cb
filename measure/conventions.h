// The convention of each figure in a few words, as the words and the flat
// view both name it: the one home of how a figure is defined for a reader.
#pragma once

#include <string_view>

namespace sonivex::measure::convention {

// These views point at string literals, which live as long as the program, so a FlatEntry can keep
// one without owning its text.
inline constexpr std::string_view DRIFT = "the recording's clock against the written frames', parts per million";
inline constexpr std::string_view LATENCY = "the written frame heard at the recording's first frame";
// A sine of amplitude 1 has an RMS of 0.7071, and 20 * log10(0.7071) = -3.01.
inline constexpr std::string_view LEVEL = "the fundamental's RMS, dBFS of full scale 1.0 (a full-scale sine -3.01 dBFS)";
inline constexpr std::string_view GAIN = "the recorded fundamental against the written one";
inline constexpr std::string_view BALANCE = "the right channel's gain less the left's";
inline constexpr std::string_view HARMONICS = "H2 to H20, each against the recorded fundamental, synchronous average";
inline constexpr std::string_view THD = "THD_F: H2 to H20 root sum of squares against the fundamental";
inline constexpr std::string_view THDN =
    "AES17: 20 Hz to 20 kHz, the octave about the fundamental notched, against the whole band";
// The flat view takes this from the same ratio as THD+N with the sign turned: -80 dB there reads
// as 80 dB here.
inline constexpr std::string_view SINAD = "AES17: the whole band against the notched band, the inverse of THD+N";
inline constexpr std::string_view NOISE_A =
    "IEC 61672-1 A weighting, 20 Hz to 20 kHz less the fundamental and its harmonics, dBFS RMS";
// Shared by the phase in degrees and the same phase in microseconds.
inline constexpr std::string_view PHASE = "the right channel's path against the left's, recorded less written";
// Relative, so the left channel's entry is 1 by definition; the noise's polarity below gives each
// channel a sign of its own.
inline constexpr std::string_view POLARITY_TONE = "the right channel against the left: -1 inverted";
inline constexpr std::string_view POLARITY_NOISE = "absolute, from the sign of the correlation peak: -1 inverted";
// Two sidebands of 1 % each add up to 2 % here, but to 1.41 % in the rms-summed variant. The
// second- and third-order parts are joined by root sum of squares in both.
inline constexpr std::string_view SMPTE =
    "IEC 60268-3 / DIN 45403 modulation distortion, sidebands summed as amplitudes, against U(f2)";
inline constexpr std::string_view SMPTE_RMS = "the rms-summed variant: each sideband pair's root sum of squares";
// The divisor is the sum of both tones: a product of 0.01 beside two tones of 0.5 each is 1 %.
inline constexpr std::string_view DFD = "IEC 60268-3 difference-frequency distortion, against U(f1) + U(f2)";
// Labels the bands' frequencies and the phase as well as the magnitude, so a change of wording
// must suit all three.
inline constexpr std::string_view RESPONSE = "H1 = Gxy / Gxx against the exact written noise, its mean over each "
                                             "third-octave band 20 Hz to 20 kHz (IEC 61260-1, base ten)";
inline constexpr std::string_view COHERENCE = "the mean of the band's bins' |Gxy|^2 / (Gxx Gyy)";
// The 25th odd harmonic is 49 * 441 = 21,609 Hz; the next, 51 * 441 = 22,491 Hz, would lie above
// the last bin of a block's spectrum, 22,050 Hz.
inline constexpr std::string_view HARMONIC_RESPONSE = "recorded against written at the 25 odd harmonics of 441 Hz";
inline constexpr std::string_view RISE_TIME = "10-90 % of the rising edge's step, the averaged period drawn band-limited";
inline constexpr std::string_view OVERSHOOT = "the peak after the rising edge above the upper level, against the step";
inline constexpr std::string_view TILT = "per half period, the top's fall over the half against its start, "
                                         "from an exponential fitted to its middle 60 %";
inline constexpr std::string_view RESIDUAL =
    "the recording less the written frames through the fitted linear response, its power against the recording's";
inline constexpr std::string_view STIMULUS_FLOOR =
    "the written 16-bit frames' own power off their tones, against their whole";
inline constexpr std::string_view ARITHMETIC_FLOOR =
    "the least residual double precision resolves, epsilon times log2 of the FFT's length, against the recording's "
    "power; a residual below it is null";
// Labels both the crosstalk and the floor under it.
inline constexpr std::string_view CROSSTALK =
    "from an in-phase and an antiphase run: the other channel's leak against this one's path";

} // namespace sonivex::measure::convention
