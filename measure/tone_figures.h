// The figures of the 1,050 Hz tone (either phase), channel by channel,
// from the one-second blocks' spectra:
// - level: the fundamental's RMS in dBFS (full scale 1.0: a full-scale
//   sine reads -3.01 dBFS); gain: the recorded fundamental against the
//   written one, in dB; balance: the right gain less the left;
// - harmonics H2 to H20, each against the recorded fundamental, in dB,
//   from the synchronous average;
// - THD: the harmonics' root sum of squares against the fundamental
//   (THD_F), in % and dB;
// - THD+N per AES17: everything in 20 Hz to 20 kHz but the octave around
//   the fundamental (f / sqrt 2 to f * sqrt 2, notched bin by bin), against
//   all of that band, from the mean power; SINAD its inverse, in dB;
// - A-weighted noise: the band 20 Hz to 20 kHz but the fundamental and its
//   harmonics, weighted per IEC 61672-1, in dBFS RMS (none below what the
//   arithmetic resolves, measure/arithmetic_floor.h);
// - phase: the right channel's path against the left's (the recorded
//   right-left phase less the written one), in degrees and microseconds:
//   the antiphase tone's written half turn is the stimulus's, so a
//   straight path reads 0.
// THD, THD+N and a harmonic whose products the arithmetic cannot resolve
// beside the fundamental are minus infinity; a phase whose quadrature it
// cannot resolve is exactly 0 or 180 degrees (measure/arithmetic_floor.h).
//
// Pure computation; any thread.
#pragma once

#include "measure/block_spectra.h"
#include "measure/figure.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sonivex::measure {

inline constexpr int HIGHEST_HARMONIC = 20;
inline constexpr std::size_t HARMONICS = HIGHEST_HARMONIC - 1; // H2 to H20

struct ChannelTone {
    Figure levelDbfs;
    Figure gainDb;
    std::array<Figure, HARMONICS> harmonicsDb{};
    Figure thd;             // a ratio
    Figure thdPlusNoise;    // a ratio
    // Minus infinity below noiseAFloorDbfs: the least the arithmetic
    // resolves beside the recording's power.
    Figure noiseADbfs;
    double noiseAFloorDbfs = 0.0;
    // For the crosstalk of two runs: the mean complex gain at the
    // fundamental, its standard error relative to its size, and the written
    // other channel's fundamental over this one's.
    std::complex<double> gain;
    double gainError = 0.0;
    std::complex<double> otherOverThis;
};

struct ToneFigures {
    std::int32_t fundamentalHz = 0;
    std::vector<ChannelTone> channels;
    // Stereo only.
    Figure balanceDb;
    Figure phaseDeg;
    Figure phaseMicroseconds;
};

ToneFigures toneFigures(const std::vector<ChannelBlocks>& blocks, std::int32_t fundamentalHz);

} // namespace sonivex::measure
