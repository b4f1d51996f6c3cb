// Our own wave-format chooser, standing in for the platform's: a modal dialog
// over the owner window that offers PCM and its attributes (rate, sample size,
// channels) and writes the confirmed format into the caller's record.
//
// Thread contract: UI thread only; runs a nested event loop while open.
#pragma once

#include "audio/wave.h"

namespace sonivex::ui {

// Object names of the dialog's parts, for tests that drive it.
inline constexpr char CHOOSER_FORMAT_BOX[] = "formatBox";
inline constexpr char CHOOSER_ATTRIBUTES_BOX[] = "attributesBox";
inline constexpr char CHOOSER_FORMAT_PCM[] = "PCM";

// The chooser for audio::setFormatChooser. fc->hwndOwner is the owner's
// QWidget*; the dialog opens on *fc->pwfx when fc->fdwStyle asks for it and
// that format is offered, on 44,100 Hz, 16-bit stereo otherwise. Returns 0
// when confirmed (the format written, at most fc->cbwfx bytes),
// ACMERR_CANCELED when cancelled or closed, MMSYSERR_INVALPARAM when the
// record has no room for a format.
audio::MMRESULT runFormatChooser(audio::FormatChoose* fc);

} // namespace sonivex::ui
