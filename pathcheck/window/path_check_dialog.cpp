/*
 * Runs a check in three phases: Idle, Recording and Comparing, then Idle again. startCheck begins
 * collecting the written frames and starts the recorder; recordingEnded, reached from the
 * recorder's listener or from the deadline timer, gathers both sides into an Outcome and hands it
 * to a worker thread. The worker computes and posts the Outcome back to compared, which fills the
 * labels and charts and may queue the next check. Widgets and the subject are touched on the
 * dialog's thread only, and the phase decides which calls are acted on. A run that cannot go on
 * ends in showNotRun.
 */
#include "pathcheck/window/path_check_dialog.h"

#include "measure/measurement.h"
#include "measure/measurement_picture.h"
#include "measure/measurement_words.h"
#include "measure/tone_runs.h"
#include "measure/window/figures_chart.h"
#include "pathcheck/at_stream_volume.h"
#include "pathcheck/path_check.h"
#include "pathcheck/precision.h"
#include "pathcheck/recording_plan.h"
#include "pathcheck/run_words.h"
#include "pathcheck/spectrum.h"
#include "pathcheck/spectrum_description.h"
#include "pathcheck/tap_reading.h"
#include "pathcheck/window/spectrum_chart.h"
#include "pathcheck/words.h"
#include "synth/synth.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace sonivex::pathcheck::window {

namespace {

constexpr int MS_PER_SECOND = 1000;
// Room for the words of a long verdict and a loop's figures above the
// pictures at their own smallest size.
constexpr QSize DIALOG_SIZE{720, 900};
// Each item's text is a label for people; the server's name, which starts a recording, travels
// beside it under this role.
constexpr int SOURCE_NAME_ROLE = Qt::UserRole;

QString qstr(const std::string& s)
{
    return QString::fromStdString(s);
}

// A mixer's description, and the server's name where another of `offered`
// shares it (two null sinks both read "Monitor of Null Output"); and where
// it stands on the route, `lastTap` being the monitor of the device's own
// sink where the route shows one. The sink the stream plays to is not the
// device where the route goes on past it.
QString sourceLabel(const audio::RecordingSource& s, const std::vector<audio::RecordingSource>& offered,
                    const std::string& lastTap)
{
    QString label = qstr(s.description);
    // The count includes the source itself, so a description that nobody shares gives 1 and only 2
    // or more adds the name.
    const auto alike = std::count_if(offered.begin(), offered.end(), [&](const audio::RecordingSource& other) {
        return other.description == s.description;
    });
    if (alike > 1)
        label += QStringLiteral(" [") + qstr(s.name) + QStringLiteral("]");
    // The order matters: a source that is both the last tap and the monitor of the stream's sink
    // is called the device's own sink. The monitor of some other sink matches no branch and gets
    // no remark.
    if (!lastTap.empty() && s.name == lastTap)
        label += QStringLiteral(" (the device's own sink)");
    else if (s.monitorOfStreamSink)
        label += lastTap.empty() ? QStringLiteral(" (the signal's sink)") : QStringLiteral(" (the signal's first sink)");
    else if (!s.monitor)
        label += QStringLiteral(" (an input: loop the device's output into it)");
    return label;
}

// The verdict's name with its first letter raised, to stand at the start of the heading; an empty
// name is returned as it is, because s[0] needs a character to change.
QString headingOf(Verdict v)
{
    QString s = QString::fromUtf8(verdictName(v).data(), static_cast<qsizetype>(verdictName(v).size()));
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

} // namespace

// Carries the recorder's callback over to the dialog's thread. It holds a plain reference, so the
// dialog must outlive any recording started with it; the destructor ends a running one for that
// reason.
class PathCheckDialog::Listener : public audio::RecordingListener {
public:
    explicit Listener(PathCheckDialog& dialog) : dialog_(dialog) {}
    // On the server's thread: only a queued call to the dialog.
    void recordingEnded() override
    {
        // With the dialog as context, Qt drops a call still queued when the dialog is destroyed.
        // One that arrives late in the dialog's life is turned away by the phase test in
        // PathCheckDialog::recordingEnded.
        QMetaObject::invokeMethod(&dialog_, [d = &dialog_] { d->recordingEnded(); }, Qt::QueuedConnection);
    }

private:
    PathCheckDialog& dialog_;
};

// Everything one check gathers and finds. recordingEnded fills the inputs, the worker adds the
// results, and compared reads them, each after the one before has finished with it, so no lock is
// needed. A shared_ptr held by each lambda keeps it alive across the threads.
struct PathCheckDialog::Outcome {
    std::vector<Frame> written;
    std::vector<float> recording;
    PathCheckInput input;
    PathCheck check;
    // The written side is brought to the stream's volume after it is computed, so the chart and
    // the words see it already scaled.
    SpectrumPair spectra;
    // Empty when the recording does not stand for the device or the path is unknown; then there is
    // no prediction to set beside the verdict.
    std::optional<bool> predictedUnchanged;
    TapReading tap;
    // Any source but the monitor of the stream's own sink: a loop.
    bool loopInput = false;
    // Through a loop: the signal that played, and its measurement.
    std::optional<synth::Signal> loopSignal;
    // Stays empty unless loopSignal is set, and with it the figures label is hidden and both
    // figure tabs are disabled.
    std::optional<measure::Measurement> measurement;
    double writtenLevelDbfs = 0.0;
    double recordSeconds = 0.0;
    double compareSeconds = 0.0;
};

PathCheckDialog::PathCheckDialog(PathCheckSubject& subject, QWidget* parent)
    : QDialog(parent), subject_(subject), recorder_(subject.recorder()), listener_(std::make_unique<Listener>(*this))
{
    setWindowTitle(QStringLiteral("Path check"));

    auto* intro = new QLabel(QStringLiteral(
        "Records a few seconds of what reaches the device while the signal plays and compares it, sample for "
        "sample, with what this program wrote. Nothing is recorded until you press Check, and nothing recorded "
        "is kept."));
    intro->setWordWrap(true);

    // The widgets are made without a parent; adding them to a layout or tab widget below gives
    // them one, which then deletes them.
    sources_ = new QComboBox;
    sources_->setObjectName(PATH_CHECK_SOURCE_BOX);
    check_ = new QPushButton(QStringLiteral("&Check"));
    check_->setObjectName(PATH_CHECK_BUTTON);
    // Enter in the dialog presses this button.
    check_->setDefault(true);
    connect(check_, &QPushButton::clicked, this, &PathCheckDialog::startCheck);


    status_ = new QLabel;
    status_->setObjectName(PATH_CHECK_STATUS);
    // A label's text is what a screen reader reads as its name; the
    // description says what the text is.
    status_->setAccessibleDescription(QStringLiteral("Check status"));
    status_->setWordWrap(true);
    verdict_ = new QLabel;
    verdict_->setObjectName(PATH_CHECK_VERDICT);
    verdict_->setAccessibleDescription(QStringLiteral("Verdict"));
    QFont bold = verdict_->font();
    bold.setBold(true);
    verdict_->setFont(bold);
    words_ = new QLabel;
    words_->setObjectName(PATH_CHECK_WORDS);
    words_->setAccessibleDescription(QStringLiteral("Measurement"));
    words_->setWordWrap(true);
    // Selection by keyboard together with strong focus lets the text be reached with Tab and read
    // or copied without a mouse.
    words_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    words_->setFocusPolicy(Qt::StrongFocus);
    chart_ = new SpectrumChart;
    chart_->setObjectName(PATH_CHECK_SPECTRA);
    figures_ = new QLabel;
    figures_->setObjectName(PATH_CHECK_FIGURES);
    figures_->setAccessibleDescription(QStringLiteral("Figures through the loop"));
    figures_->setWordWrap(true);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    figures_->setFocusPolicy(Qt::StrongFocus);
    signalPicture_ = new measure::window::FiguresChart;
    signalPicture_->setObjectName(PATH_CHECK_SIGNAL_PICTURE);
    residualPicture_ = new measure::window::FiguresChart;
    residualPicture_->setObjectName(PATH_CHECK_RESIDUAL_PICTURE);
    pictures_ = new QTabWidget;
    pictures_->setObjectName(PATH_CHECK_PICTURES);
    pictures_->addTab(chart_, QStringLiteral("S&pectra"));
    pictures_->addTab(signalPicture_, QStringLiteral("&Figures"));
    pictures_->addTab(residualPicture_, QStringLiteral("R&esidual"));
    continuous_ = new QCheckBox(QStringLiteral("&Measure continuously"));
    continuous_->setObjectName(PATH_CHECK_CONTINUOUS);
    continuous_->setToolTip(QStringLiteral("Checks again as each check ends, while this window is open"));
    // Ticking the box starts a check at once. Unticking it leaves a running check to finish, and
    // compared then starts no other.
    connect(continuous_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            startCheck();
    });

    auto* buttons = new QDialogButtonBox;
    // ActionRole keeps the dialog open when Check is pressed; Close has the reject role and so
    // reaches QDialog::reject.
    buttons->addButton(check_, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    // Given as text, the row's label becomes the buddy of the source box, so its mnemonic moves
    // the focus there.
    form->addRow(QStringLiteral("&Record from:"), sources_);
    form->addRow(continuous_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addWidget(verdict_);
    layout->addWidget(words_);
    layout->addWidget(figures_);
    // The stretch of 1 gives the pictures the spare height; the labels take what their text needs.
    layout->addWidget(pictures_, 1);
    layout->addWidget(buttons);

    resize(DIALOG_SIZE);
    deadline_.setSingleShot(true);
    // The deadline leads to the same method as the listener, so a recorder that never reports its
    // end still brings the check to a close.
    connect(&deadline_, &QTimer::timeout, this, &PathCheckDialog::recordingEnded);
    // These two use the widgets made above and so come last; clearResults also puts the figure
    // tabs in their disabled state from the start.
    fillSources();
    clearResults();
}

// Stops whatever is under way before the members go. In Recording, the recorder is told to end
// while the listener still exists, and the written frames are taken and dropped. In Comparing, the
// worker's lambda still uses this dialog as the target of its queued call, so the thread is waited
// for; that blocks until the comparison is done.
PathCheckDialog::~PathCheckDialog()
{
    if (phase_ == Phase::Recording) {
        recorder_->endRecording();
        subject_.writtenTap().take();
    }
    if (worker_ != nullptr)
        worker_->wait();
}

// Rebuilds the list for the handle playing now. With no recorder, nothing playing or a failed
// query the box is left empty, and startCheck fills it again when it finds it so.
void PathCheckDialog::fillSources()
{
    sources_->clear();
    const audio::HWAVEOUT h = subject_.playingHandle();
    std::vector<audio::RecordingSource> found;
    if (recorder_ == nullptr || h == audio::NULL_HWAVEOUT || recorder_->recordingSources(h, found).has_value())
        return;
    const auto path = subject_.outputPath();
    const std::string lastTap = lastTapOf(path);
    for (const audio::RecordingSource& s : found) {
        sources_->addItem(sourceLabel(s, found, lastTap));
        const int i = sources_->count() - 1;
        sources_->setItemData(i, qstr(s.name), SOURCE_NAME_ROLE);
        // The last place before the device is what a check should record.
        if (!lastTap.empty() && s.name == lastTap)
            sources_->setCurrentIndex(i);
    }
}

// Each change of phase goes through here so that the controls follow it. The continuous box is
// left enabled on purpose of use: it must be possible to untick it in the middle of a check.
void PathCheckDialog::setPhase(Phase phase)
{
    phase_ = phase;
    check_->setEnabled(phase == Phase::Idle);
    sources_->setEnabled(phase == Phase::Idle);
}

// Passing no measurement to showFigures clears the figures label and both figure pictures by the
// same path that fills them.
void PathCheckDialog::clearResults()
{
    verdict_->clear();
    words_->clear();
    chart_->clear();
    showFigures(std::nullopt);
}

// The one way out for a check that gives no result. It returns to Idle, so Check can be pressed
// again, and clears earlier results even when measuring continuously, so old figures never stand
// under the new status.
void PathCheckDialog::showNotRun(const QString& words)
{
    setPhase(Phase::Idle);
    status_->setText(words);
    clearResults();
}

void PathCheckDialog::startCheck()
{
    // The continuous box can be ticked while a check is running, when the button itself is
    // disabled; such a call is ignored here.
    if (busy())
        return;
    const audio::HWAVEOUT h = subject_.playingHandle();
    if (h == audio::NULL_HWAVEOUT)
        return showNotRun(qstr(notRunText(audio::RecordingFailure::NotPlaying, {})));
    if (recorder_ == nullptr)
        return showNotRun(qstr(notRunText(audio::RecordingFailure::NoServer, {})));
    // Covers a dialog opened before anything was playing: its box is still empty, so the sources
    // are asked for once more before giving up.
    if (sources_->count() == 0)
        fillSources();
    if (sources_->count() == 0)
        return showNotRun(qstr(notRunText(audio::RecordingFailure::NoSource, {})));

    // Both names are kept for the whole check: the label goes into the words shown, the server's
    // name starts the recording and later identifies the tone run.
    recordedSource_ = sources_->currentText();
    recordedSourceName_ = sources_->currentData(SOURCE_NAME_ROLE).toString().toStdString();
    const std::string& source = recordedSourceName_;
    // The written side starts before the recorder and is taken after it ends, so its frames
    // bracket the recording. Its room is reckoned from the deadline, not from RECORDED_SECONDS,
    // because a late recorder may keep it running that long.
    subject_.writtenTap().start(framesIn(RECORDING_DEADLINE_SECONDS, synth::SAMPLE_RATE_HZ));
    if (const auto failure = recorder_->startRecording(
            h, source, std::chrono::milliseconds(std::lround(RECORDED_SECONDS * MS_PER_SECOND)), *listener_)) {
        // The recorder never started, so the written frames begun above are taken and dropped
        // here; recordingEnded will not come to do it.
        subject_.writtenTap().take();
        return showNotRun(qstr(notRunText(*failure, recordedSource_.toStdString())));
    }
    // Kept to be compared when the recording ends: a different handle by then means the signal was
    // stopped or started anew, and the two sides no longer belong together.
    recordedHandle_ = h;
    recordedSignal_ = subject_.playingSignal();
    setPhase(Phase::Recording);
    // Measuring continuously, the last check's results stay until the
    // next one's replace them.
    if (!continuous_->isChecked())
        clearResults();
    status_->setText(qstr(recordingText(recordedSource_.toStdString(), RECORDED_SECONDS)));
    recordClock_.start();
    deadline_.start(static_cast<int>(RECORDING_DEADLINE_SECONDS * MS_PER_SECOND));
}

void PathCheckDialog::recordingEnded()
{
    // The listener and the deadline can both arrive for one recording. The first moves the phase
    // on, and the second returns here before it can end the recording twice.
    if (phase_ != Phase::Recording)
        return;
    deadline_.stop();
    auto outcome = std::make_shared<Outcome>();
    outcome->recordSeconds = static_cast<double>(recordClock_.elapsed()) / MS_PER_SECOND;
    audio::Recording recording = recorder_->endRecording();
    outcome->written = subject_.writtenTap().take();
    const std::string source = recordedSource_.toStdString();

    // The first reason found is the one shown. The recorder's own failure comes first, then a
    // signal that stopped, then too few samples, then an unknown precision, so a later symptom
    // does not hide its cause.
    std::optional<audio::RecordingFailure> why = recording.failure;
    const auto kept = comparedSamples(recording.samples.size(), outcome->written.size(), recording.source.rateHz);
    const auto precision = sinkPrecisionOf(recording.sinkFormat, recording.onPipeWire);
    // Nothing written while recording: the signal was not playing then.
    if (!why && (subject_.playingHandle() != recordedHandle_ || outcome->written.empty()))
        why = audio::RecordingFailure::StoppedPlaying;
    if (!why && !kept)
        why = audio::RecordingFailure::TooLittle;
    if (!why && !precision)
        why = audio::RecordingFailure::UnknownPrecision;
    // Past this point kept and precision both hold a value, which the dereferences below rely on.
    if (why)
        return showNotRun(qstr(notRunText(*why, source)));

    // The range is half open: begin 100 and end 500 keep the 400 samples 100 to 499.
    outcome->recording.assign(recording.samples.begin() + static_cast<std::ptrdiff_t>(kept->begin),
                              recording.samples.begin() + static_cast<std::ptrdiff_t>(kept->end));
    PathCheckInput& input = outcome->input;
    input.written = outcome->written;
    input.recording = outcome->recording;
    input.recordingRateHz = recording.source.rateHz;
    input.streamVolume = recording.streamVolume;
    input.sinkPrecision = *precision;
    // The device's volume acts on the monitor of the stream's own sink; of
    // any other source the path is not known.
    if (recording.source.monitorOfStreamSink && recording.deviceVolume)
        input.deviceVolume = *recording.deviceVolume;
    input.deviceVolumeAfterRecording = recording.onPipeWire && recording.source.monitor;
    const auto path = subject_.outputPath();
    // The path is asked for again now, not reused from fillSources, as the route may have changed
    // since the list was filled.
    outcome->tap = readTap({.source = recording.source.name,
                            .description = recording.source.description,
                            .monitor = recording.source.monitor,
                            .monitorOfStreamSink = recording.source.monitorOfStreamSink,
                            .onPipeWire = recording.onPipeWire,
                            .path = path});
    // The report predicts what reaches the device: set beside a recording
    // that stands for it only.
    outcome->predictedUnchanged = outcome->tap.atDevice && path ? subject_.predictedUnchanged(*path) : std::nullopt;
    // The monitor of another sink counts as a loop here too, not just an input, so it also gets
    // levels, spectra in words and a measurement.
    outcome->loopInput = !recording.source.monitorOfStreamSink;
    if (outcome->loopInput)
        outcome->loopSignal = recordedSignal_;

    setPhase(Phase::Comparing);
    status_->setText(QStringLiteral("Comparing what was recorded with what was written\u2026"));
    // The comparison would freeze the window if it ran here. The lambda works on the Outcome alone
    // and uses the dialog only as the target of the final queued call.
    worker_ = QThread::create([this, outcome] {
        const auto began = std::chrono::steady_clock::now();
        outcome->check = checkPath(outcome->input);
        outcome->spectra = spectraOf(outcome->input.written, outcome->input.recording, outcome->input.recordingRateHz);
        outcome->writtenLevelDbfs = rmsDbfsAtVolume(outcome->input.written, outcome->input.streamVolume);
        // The written spectrum and the written level are both taken at the stream's volume, so a
        // stream turned down is not shown as a loss on the path. checkPath has the volume in its
        // input instead.
        toStreamVolume(outcome->spectra.written, outcome->input.streamVolume);
        if (outcome->loopSignal)
            outcome->measurement = measure::measure({*outcome->loopSignal, outcome->input.written,
                                                     outcome->input.recording, synth::CHANNELS,
                                                     outcome->input.recordingRateHz});
        outcome->compareSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        QMetaObject::invokeMethod(this, [this, outcome] { compared(outcome); }, Qt::QueuedConnection);
    });
    connect(worker_, &QThread::finished, worker_, &QObject::deleteLater);
    // The thread object deletes itself once finished, so worker_ must be emptied or the destructor
    // would wait on a dead pointer. A later check may have stored its own thread by then, hence
    // the comparison: only the pointer to this thread is cleared.
    connect(worker_, &QObject::destroyed, this, [this, w = worker_] {
        if (worker_ == w)
            worker_ = nullptr;
    });
    worker_->start();
}

// Back on the dialog's thread. The words are put together in a fixed order: the verdict's
// description, the note on where it was recorded, the prediction, the loop's levels and spectra,
// and the timing; parts that do not apply are left out.
void PathCheckDialog::compared(const std::shared_ptr<Outcome>& outcome)
{
    setPhase(Phase::Idle);
    const PathCheck& c = outcome->check;
    status_->setText(QStringLiteral("Recorded from ") + recordedSource_ +
                     QStringLiteral("; the recording is gone."));
    // The heading is what the samples compared show, and where they were
    // taken unless that stands for the device; the words say how far it
    // does.
    const TapReading& tap = outcome->tap;
    verdict_->setText(qstr(headingAt(headingOf(c.verdict).toStdString(), tap)));
    std::string words = describe(c, tap.where);
    if (!tap.note.empty())
        words.append("\n").append(tap.note);
    if (const auto prediction = predictionText(outcome->predictedUnchanged, c.verdict))
        words.append("\n").append(*prediction);
    // Through a loop the samples may well change (an analogue one always
    // does): then the levels and the tones tell what the loop did.
    if (outcome->loopInput)
        words.append("\n")
            .append(loopLevelText(outcome->writtenLevelDbfs, c.recordedLevelDbfs))
            .append("\n")
            .append(describeSpectra(outcome->spectra, std::nullopt));
    words.append("\n").append(timingText(outcome->recordSeconds, outcome->compareSeconds));
    words_->setText(qstr(words));
    // The residual's level is drawn for these two verdicts only; for the others the chart gets no
    // residual line.
    const bool residualShown = c.verdict == Verdict::Mixed || c.verdict == Verdict::Processed;
    chart_->show(outcome->spectra, residualShown ? std::optional<double>(c.residualLevelDbfs) : std::nullopt);
    showFigures(outcome->measurement);
    // One check at a time: the next begins once this one is shown, unless
    // continuous was turned off meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Closing the window hides it, which ends the run of checks even with the box still
            // ticked. Queuing the call lets compared return first and pending events be handled
            // between checks.
            if (continuous_->isChecked() && isVisible())
                startCheck();
        },
        Qt::QueuedConnection);
}

// Shows a measurement, or with none empties and hides what the last one left. It runs on the
// dialog's thread because it also hands the tone to the subject's tone runs.
void PathCheckDialog::showFigures(const std::optional<measure::Measurement>& m)
{
    std::string words;
    std::vector<measure::Picture> pictures;
    if (m) {
        words = measure::measurementWords(*m);
        // Only a measurement with a tone is handed on, under its signal and the source's server
        // name; words on crosstalk follow only when keep returns a value.
        if (m->tone)
            if (const auto crosstalk = subject_.toneRuns().keep(m->signal, recordedSourceName_, *m->tone))
                words.append("\n").append(measure::crosstalkWords(*crosstalk));
        pictures = measure::picturesOf(*m);
    }
    figures_->setText(qstr(words));
    figures_->setVisible(m.has_value());
    measure::window::FiguresChart* const charts[] = {signalPicture_, residualPicture_};
    for (std::size_t i = 0; i < std::size(charts); ++i) {
        // Enabled first: a chart takes its colours from its palette as it is.
        pictures_->setTabEnabled(pictures_->indexOf(charts[i]), i < pictures.size());
        // One picture, for example, fills and enables the Figures tab, while the Residual tab is
        // disabled and its chart cleared, so no picture from an earlier check remains.
        if (i < pictures.size())
            charts[i]->show(pictures[i]);
        else
            charts[i]->clear();
    }
}

} // namespace sonivex::pathcheck::window
