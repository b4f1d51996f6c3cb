/*
 * Puts an action on the Test button that opens the path check dialog, and answers that dialog's
 * questions about the running stream. The dialog gets this object as its subject and asks through
 * the overrides. The output path and the playing signal both depend on playingHandle(), so they
 * are nothing while Test is off.
 */
#include "ui/path_check_entry.h"

#include "measure/tone_runs.h"
#include "ui/output_path_query.h"
#include "ui/output_path_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>

namespace sonivex::ui {

PathCheckEntry::PathCheckEntry(QAbstractButton& testButton, const audio::WaveStream& stream,
                               pathcheck::WrittenTap& tap, audio::PathRecorder* recorder,
                               std::function<synth::SignalChecks()> checkedSignals)
    : stream_(stream), tap_(tap), recorder_(recorder), checkedSignals_(std::move(checkedSignals)),
      toneRuns_(std::make_unique<measure::ToneRuns>()),
      action_(new QAction(QString::fromUtf8(PATH_CHECK_ACTION_TEXT), this)),
      window_(testButton.window())
{
    action_->setShortcut(QKeySequence(QString::fromLatin1(PATH_CHECK_SHORTCUT)));
    action_->setShortcutContext(Qt::WindowShortcut);
    testButton.addAction(action_);
    testButton.setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(action_, &QAction::triggered, this, &PathCheckEntry::open);
}

PathCheckEntry::~PathCheckEntry()
{
    // Deleted here, ahead of the members, so that toneRuns_ outlives the dialog that uses it.
    delete dialog_;
}

void PathCheckEntry::open()
{
    // Null before the first open and again once a closed dialog has deleted itself; a check still
    // open is reused.
    if (dialog_ == nullptr) {
        dialog_ = new pathcheck::window::PathCheckDialog(*this, window_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    dialog_->open();
    dialog_->raise();
    dialog_->activateWindow();
}

audio::HWAVEOUT PathCheckEntry::playingHandle()
{
    // A handle still held while TestOn is false counts as not playing.
    return stream_.TestOn ? stream_.hWaveOut : audio::NULL_HWAVEOUT;
}

std::optional<bool> PathCheckEntry::predictedUnchanged(const audio::OutputPath& path)
{
    return reportsUnchanged(path, audio::fixedPcmFormat());
}

std::optional<audio::OutputPath> PathCheckEntry::outputPath()
{
    const audio::HWAVEOUT h = playingHandle();
    if (h == audio::NULL_HWAVEOUT)
        return std::nullopt;
    return queryOutputPath(h);
}

std::optional<synth::Signal> PathCheckEntry::playingSignal()
{
    if (playingHandle() == audio::NULL_HWAVEOUT)
        return std::nullopt;
    // With several signals checked, the first in the order of synth::SIGNALS is given; with none,
    // nothing.
    const synth::SignalChecks checks = checkedSignals_();
    for (const synth::SignalInfo& info : synth::SIGNALS)
        if (checks[info.signal])
            return info.signal;
    return std::nullopt;
}

} // namespace sonivex::ui
