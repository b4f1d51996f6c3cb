// The written signal as the stream volume leaves it, to set beside what was
// heard: a path that changed nothing then draws the two spectra on each
// other, and a loop's level is told against the level written.
//
// Pure functions; any thread.
#pragma once

#include "pathcheck/spectrum.h"
#include "synth/stereo.h"

#include <span>

namespace sonivex::pathcheck {

// The RMS level of `written` times `volume`, both channels together, in
// dBFS; minus infinity for none or for silence.
double rmsDbfsAtVolume(std::span<const synth::Frame> written, const synth::ChannelGains& volume);

// Moves the written spectrum to the stream volume: by the two channels'
// mean power gain.
void toStreamVolume(Spectrum& written, const synth::ChannelGains& volume);

} // namespace sonivex::pathcheck
