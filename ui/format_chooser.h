// Our own wave-format chooser, standing in for the platform's: a modal dialog
// over the owner window that offers PCM and its attributes (rate, sample size,
// channels) and writes the confirmed format into the caller's record.
//
// Thread contract: UI thread only; runs a nested event loop while open.
#pragma once

#include "audio/output_path.h"
#include "audio/wave.h"

#include <functional>
#include <optional>

namespace sonivex::ui {

// Object names of the dialog's parts, for tests that drive it.
inline constexpr char CHOOSER_FORMAT_BOX[] = "formatBox";
inline constexpr char CHOOSER_ATTRIBUTES_BOX[] = "attributesBox";
inline constexpr char CHOOSER_OUTPUT_PATH_LINE[] = "outputPathLine";
// What OK will do to the device (confirmText), following the selection.
inline constexpr char CHOOSER_CONFIRM_LINE[] = "confirmLine";
inline constexpr char CHOOSER_FORMAT_PCM[] = "PCM";

// What a window manager's title bar takes beside the title: the window icon
// and the minimise, maximise and close buttons with their spacing. The
// dialog is at least this much wider than its title, so the title shows
// whole instead of elided.
inline constexpr int TITLE_BAR_BUTTONS_ROOM_PX = 160;

// Where the chooser learns the output path it reports in the line under its
// boxes (in the words of outputPathText, for the stream's fixed format).
// Asked each time the dialog opens; with none set, or when it returns
// nothing, the line says that the path is not known. UI thread only.
using OutputPathSource = std::function<std::optional<audio::OutputPath>()>;
void setFormatChooserReport(OutputPathSource source);

// The chooser for audio::setFormatChooser, which hands it only a record with
// room for a format (audio::acmFormatChoose checks). fc->hwndOwner is the
// owner's QWidget*; the dialog opens on *fc->pwfx when fc->fdwStyle asks for
// it and that format is offered, on 44,100 Hz, 16-bit stereo otherwise.
// Returns 0 when confirmed (the format written), ACMERR_CANCELED when
// cancelled or closed.
audio::MMRESULT runFormatChooser(audio::FormatChoose* fc);

// Our dialog as the wave layer's format chooser, reporting the path of the
// stream's device or the next one's (streamOrNextOutputPath), for as long as
// this lives.
class ScopedFormatChooser {
public:
    ScopedFormatChooser();
    ~ScopedFormatChooser();
    ScopedFormatChooser(const ScopedFormatChooser&) = delete;
    ScopedFormatChooser& operator=(const ScopedFormatChooser&) = delete;
};

} // namespace sonivex::ui
