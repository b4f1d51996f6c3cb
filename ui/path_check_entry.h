// The way from the main window to the path check, without a new control:
// "Check the path..." on the Test button's context menu (a right click, or
// the Menu key on the focused button), and its shortcut anywhere in the
// window. The check needs the signal playing, which is the Test button's
// business, so it lives there; the format chooser opens before anything
// plays and would only ever offer a check that cannot run.
//
// Thread contract: UI thread only.
#pragma once

#include "audio/stream.h"
#include "pathcheck/window/path_check_dialog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;

namespace sonivex::ui {

inline constexpr char PATH_CHECK_ACTION_TEXT[] = "Check the &path\u2026";
inline constexpr char PATH_CHECK_SHORTCUT[] = "Ctrl+K";

class PathCheckEntry final : public QObject, public pathcheck::window::PathCheckSubject {
    Q_OBJECT

public:
    // `testButton`, `stream`, `tap` and `recorder` outlive it; a null
    // recorder: there is no server to record from. `checkedSignals` reads
    // the window's signal buttons.
    PathCheckEntry(QAbstractButton& testButton, const audio::WaveStream& stream, pathcheck::WrittenTap& tap,
                   audio::PathRecorder* recorder, std::function<synth::SignalChecks()> checkedSignals);
    // Closes an open check first: it reads the stream and the tap.
    ~PathCheckEntry() override;

    // Opens the check over the window, modal to it without a nested event
    // loop, or brings the open one forward.
    void open();

    audio::HWAVEOUT playingHandle() override;
    audio::PathRecorder* recorder() override { return recorder_; }
    pathcheck::WrittenTap& writtenTap() override { return tap_; }
    std::optional<bool> predictedUnchanged(const audio::OutputPath& path) override;
    std::optional<audio::OutputPath> outputPath() override;
    std::optional<synth::Signal> playingSignal() override;
    measure::ToneRuns& toneRuns() override { return *toneRuns_; }

private:
    const audio::WaveStream& stream_;
    pathcheck::WrittenTap& tap_;
    audio::PathRecorder* recorder_;
    std::function<synth::SignalChecks()> checkedSignals_;
    // For the program's run: a crosstalk pairs runs of two dialogs.
    std::unique_ptr<measure::ToneRuns> toneRuns_;
    QAction* action_;
    QWidget* window_;
    QPointer<pathcheck::window::PathCheckDialog> dialog_;
};

} // namespace sonivex::ui
