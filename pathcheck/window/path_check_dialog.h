// The path check's window: the user picks what to record (the monitor of
// the sink the signal plays to, or an input looped from the device's
// output), presses Check, and reads what reached the device beside what was
// written, in words, figures and spectra.
//
// Through a loop (any source but the monitor of the signal's own sink) the
// check also measures the playing signal against the frames written
// (measure/): its figures in words, and pictures of them. Measure
// continuously repeats the check while the dialog is open, one at a time,
// each recording replacing the last.
//
// The check records only when asked, for a few seconds, into memory only,
// and says what it records while it does. It never touches the level or the
// signal: the dialog is modal to its window (QDialog::open), so neither can
// change while it measures.
//
// Thread contract: UI thread only. The recorder's news arrives from the
// server's thread as a queued call; the comparison runs on a thread of its
// own and hands its result back the same way.
#pragma once

#include "audio/output_path.h"
#include "audio/path_recorder.h"
#include "pathcheck/written_tap.h"
#include "synth/signals.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QThread;

namespace sonivex::measure {
struct Measurement;
class ToneRuns;
}
namespace sonivex::measure::window {
class FiguresChart;
}

namespace sonivex::pathcheck::window {

class SpectrumChart;

// What the check needs of the window that plays the signal.
class PathCheckSubject {
public:
    virtual ~PathCheckSubject() = default;
    // The playing stream's handle; NULL_HWAVEOUT when Test is off.
    virtual audio::HWAVEOUT playingHandle() = 0;
    // What records the check, the same for the subject's life; null where
    // there is no sound server to record from.
    virtual audio::PathRecorder* recorder() = 0;
    // Fed with every buffer the stream writes.
    virtual WrittenTap& writtenTap() = 0;
    // Whether the output-path report on `path` says the samples reach the
    // device unchanged (apart from the bar); nothing where it cannot tell.
    virtual std::optional<bool> predictedUnchanged(const audio::OutputPath& path) = 0;
    // What the server shows of the playing stream's way to the device (the
    // route past its sink, a sink that passes the samples on); nothing when
    // Test is off.
    virtual std::optional<audio::OutputPath> outputPath() = 0;
    // The signal playing; nothing when Test is off.
    virtual std::optional<synth::Signal> playingSignal() = 0;
    // The 1,050 Hz runs measured through loops, kept for the subject's life
    // (longer than a dialog's) for the crosstalk a pair of them gives.
    virtual measure::ToneRuns& toneRuns() = 0;
};

// Object names of the dialog's parts, for tests that drive it.
inline constexpr char PATH_CHECK_SOURCE_BOX[] = "pathCheckSource";
inline constexpr char PATH_CHECK_BUTTON[] = "pathCheckButton";
inline constexpr char PATH_CHECK_STATUS[] = "pathCheckStatus";
inline constexpr char PATH_CHECK_VERDICT[] = "pathCheckVerdict";
inline constexpr char PATH_CHECK_WORDS[] = "pathCheckWords";
inline constexpr char PATH_CHECK_SPECTRA[] = "pathCheckSpectra";
inline constexpr char PATH_CHECK_FIGURES[] = "pathCheckFigures";
inline constexpr char PATH_CHECK_PICTURES[] = "pathCheckPictures";
inline constexpr char PATH_CHECK_SIGNAL_PICTURE[] = "pathCheckSignalPicture";
inline constexpr char PATH_CHECK_RESIDUAL_PICTURE[] = "pathCheckResidualPicture";
inline constexpr char PATH_CHECK_CONTINUOUS[] = "pathCheckContinuous";

class PathCheckDialog : public QDialog {
    Q_OBJECT

public:
    PathCheckDialog(PathCheckSubject& subject, QWidget* parent);
    ~PathCheckDialog() override;

    // What the Check button does.
    void startCheck();
    // Whether a check is recording or comparing now.
    bool busy() const { return phase_ != Phase::Idle; }

private:
    enum class Phase { Idle, Recording, Comparing };
    class Listener;
    struct Outcome;

    void fillSources();
    void recordingEnded();
    void compared(const std::shared_ptr<Outcome>& outcome);
    void showNotRun(const QString& words);
    // A loop's figures and pictures; none hides them.
    void showFigures(const std::optional<measure::Measurement>& measurement);
    void clearResults();
    void setPhase(Phase phase);

    PathCheckSubject& subject_;
    audio::PathRecorder* recorder_;
    std::unique_ptr<Listener> listener_;
    QComboBox* sources_;
    QPushButton* check_;
    QLabel* status_;
    QLabel* verdict_;
    QLabel* words_;
    SpectrumChart* chart_;
    QLabel* figures_;
    QTabWidget* pictures_;
    measure::window::FiguresChart* signalPicture_;
    measure::window::FiguresChart* residualPicture_;
    QCheckBox* continuous_;
    QTimer deadline_;
    QThread* worker_ = nullptr;
    QElapsedTimer recordClock_;
    Phase phase_ = Phase::Idle;
    audio::HWAVEOUT recordedHandle_ = audio::NULL_HWAVEOUT;
    QString recordedSource_;
    std::string recordedSourceName_;
    std::optional<synth::Signal> recordedSignal_;
};

} // namespace sonivex::pathcheck::window
