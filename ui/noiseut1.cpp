#include "ui/noiseut1.h"

#include "ui/application_title.h"
#include "ui/event_bindings.h"
#include "ui/form_font.h"
#include "ui/message_box.h"
#include "ui/output_path_query.h"
#include "ui/qt_text.h"
#include "ui/screen_reader.h"
#include "ui/path_check_entry.h"
#include "ui/test_button_tooltip.h"
#include "ui/window_texts.h"
#include "ui_noiseut1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QSessionManager>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace sonivex::ui {

TForm1* Form1 = nullptr;

namespace {

std::unique_ptr<noiseut1::ModuleState> g_module;

// Where the window was designed: its outer frame, in screen pixels.
constexpr QRect DESIGNED_FRAME(245, 99, 270, 260);

// The window's own events; each signal's button runs its selection (the
// table of signals says which).
constexpr EventBinding WINDOW_BINDINGS[] = {
    {"Form1", EventKind::Activate, "TestSound"},
    {"Form1", EventKind::CloseQuery, "FormCloseQuery"},
    {"sbtn_exit", EventKind::Click, "Exit"},
    {"sbtn_info", EventKind::Click, "Info"},
    {"btn_noiseOnOff", EventKind::Click, "noise_OnOff"},
    {"tb_level", EventKind::Change, "Out_level"},
};
constexpr std::size_t SELECTIONS = static_cast<std::size_t>(
    std::count_if(synth::SIGNALS.begin(), synth::SIGNALS.end(), [](const auto& s) { return !s.selection.empty(); }));
constexpr auto FORM1_BINDINGS = [] {
    std::array<EventBinding, std::size(WINDOW_BINDINGS) + SELECTIONS> all{};
    std::size_t n = 0;
    for (const EventBinding& b : WINDOW_BINDINGS)
        all[n++] = b;
    for (const synth::SignalInfo& info : synth::SIGNALS)
        if (!info.selection.empty())
            all[n++] = {info.button.data(), EventKind::RadioClick, info.selection.data()};
    return all;
}();

noiseut1::ModuleState& module()
{
    return *g_module;
}

// The report of where the playing signal's samples go, for the Test
// button's tooltip and description; nothing while none plays.
std::optional<std::string> playingReport()
{
    const audio::WaveStream& stream = module().stream;
    return playingToolTipText(stream.TestOn, stream.hWaveOut);
}

// Labels size themselves to their text: a single line takes the text's
// extent, a wrapping label keeps its width and takes the height its lines need.
void sizeToText(QLabel& label)
{
    if (label.wordWrap()) {
        label.resize(label.width(), label.heightForWidth(label.width()));
    } else {
        const QFontMetrics metrics(label.font());
        label.resize(metrics.horizontalAdvance(label.text()), metrics.height());
    }
}

// Qt's session manager as the window sees it.
class QtSessionEnd final : public SessionEndRequest {
public:
    explicit QtSessionEnd(QSessionManager& manager) : manager_(manager) {}
    bool allowsInteraction() override { return manager_.allowsInteraction(); }
    void release() override { manager_.release(); }
    void cancel() override { manager_.cancel(); }

private:
    QSessionManager& manager_;
};

// Ends the event loop once the events already waiting have been handled.
// exit() rather than quit(): quit() would first ask the window to close, and
// the close query would put the quit question a second time.
void terminateApplication()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace

noiseut1::ModuleState& noiseut1::state()
{
    return module();
}

TForm1::TForm1(audio::PathRecorder* pathRecorder, QWidget* owner)
    : QWidget(owner), ui_(std::make_unique<Ui::TForm1>()), port_(this)
{
    if (Form1 != nullptr)
        throw std::logic_error("TForm1 is the one main window; a second one was created");
    // Before the first child or the title: Qt 6.8 builds and keeps the
    // window's accessible interface as they come, and a factory installed
    // after that is never asked.
    readMainWindowAsFrame();
    ui_->setupUi(this);
    setWindowTitle(QString::fromLatin1(APP_TITLE));
    takeSignalButtons();
    applyLook();
    move(DESIGNED_FRAME.topLeft());
    makeCheckedRadioTheTabStop();
    bindEvents(*this, FORM1_BINDINGS);
    describeForScreenReaders({*ui_->tb_level, *ui_->Label2, *ui_->Label1, *ui_->Label3, *ui_->btn_noiseOnOff});
    testToolTip_ = new TestButtonToolTip(ui_->btn_noiseOnOff, [] { return playingReport(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Direct: the answer must be given before the signal returns.
        connect(
            app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) {
                QtSessionEnd request(manager);
                endSessionRequested(request);
            },
            Qt::DirectConnection);
        app->installEventFilter(this);
    }
    g_module = std::make_unique<noiseut1::ModuleState>(*this);
    // The backend was made before any window, with a volume of its own;
    // the bar's level replaces it before anything can play, so that a
    // server that comes only after the activation's check still plays at it.
    module().level.applyPosition(ui_->tb_level->value());
    pathCheck_ = std::make_unique<PathCheckEntry>(*ui_->btn_noiseOnOff, module().stream, module().writtenTap,
                                                  pathRecorder, [this] { return checkedSignals(); });
    // Told when the path may have changed, so that a report on screen
    // follows it (Dispatch).
    audio::waveOutWatchOutputPath(&port_);
    Form1 = this;
}

TForm1::~TForm1()
{
    // No notification may reach a window that is going; the stream, going
    // with the module state, may still close its device.
    audio::waveOutWatchOutputPath(nullptr);
    port_.detach();
    pathCheck_.reset();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    g_module.reset();
    Form1 = nullptr;
}

void TForm1::applyLook()
{
    setFont(formFont(WINDOW_FONT_PX));
    ui_->Label3->setFont(formFont(SCALE_FONT_PX));
    // A widget with its own style sheet takes no font from its parent.
    ui_->rg_sonivex->setFont(font());
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3})
        sizeToText(*label);
    // The track bar keeps the desktop's own control colours, as a native one
    // does; on the window's black its tick marks would not show.
    QPalette face = ui_->tb_level->palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
        face.setBrush(role, QApplication::palette(ui_->tb_level).brush(role));
    ui_->tb_level->setPalette(face);
    ui_->tb_level->setAutoFillBackground(true);
}

void TForm1::makeCheckedRadioTheTabStop()
{
    // The keyboard reaches the radio set through its checked member only; a
    // click still focuses any of them.
    for (QRadioButton* radio : findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto tabStopWhileChecked = [radio](bool checked) {
            radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabStopWhileChecked(radio->isChecked());
        connect(radio, &QAbstractButton::toggled, radio, tabStopWhileChecked);
    }
}

synth::SignalChecks TForm1::checkedSignals() const
{
    synth::SignalChecks checks;
    for (const synth::SignalInfo& info : synth::SIGNALS)
        checks.set(info.signal, signalButton(info.signal).isChecked());
    return checks;
}

QRadioButton& TForm1::signalButton(synth::Signal s) const
{
    return *signalButtons_[static_cast<std::size_t>(s)];
}

void TForm1::takeSignalButtons()
{
    for (const synth::SignalInfo& info : synth::SIGNALS) {
        auto* button = findChild<QRadioButton*>(qstr(info.button), Qt::FindDirectChildrenOnly);
        if (button == nullptr)
            throw std::logic_error("the window has no button " + std::string(info.button));
        button->setText(qstr(info.caption));
        signalButtons_[static_cast<std::size_t>(info.signal)] = button;
    }
}

// --- hosts of the stream and the device check ---

void TForm1::testOnChanged(bool testOn)
{
    // The description first: a reader that hears Test_OFF and asks at once
    // must not get the report of a signal gone.
    describeTestButtonPath();
    ui_->btn_noiseOnOff->setText(qstr(testCaption(testOn)));
}

void TForm1::streamFailed(audio::StreamFailure failure)
{
    showBox(failureText(failure));
}

void TForm1::showNotice(audio::CheckNotice notice)
{
    showBox(noticeText(notice));
}

void TForm1::showBox(std::string_view text)
{
    messageBox(text, BoxType::Custom, BOX_OK, NO_HELP_CONTEXT);
}

void TForm1::fillBuffer(std::uint8_t* buffer)
{
    synth::FillBuffer(module().generator, checkedSignals(), buffer);
    module().writtenTap.append({buffer, synth::BUFFER_BYTES});
}

audio::CallbackWindow* TForm1::callbackWindow()
{
    return &port_;
}

void TForm1::inheritedDispatch(audio::Message&)
{
    if (dispatching_ != nullptr)
        QWidget::event(dispatching_);
}

int TForm1::levelPosition()
{
    return ui_->tb_level->value();
}

void TForm1::setLevelLabel(std::string_view text)
{
    ui_->Label1->setText(qstr(text));
    sizeToText(*ui_->Label1);
}

void* TForm1::ownerWindow()
{
    return static_cast<QWidget*>(this);
}

const char* TForm1::chooserTitle()
{
    return FORMAT_CHOOSER_TITLE.data();
}

// --- handlers ---

void TForm1::TestSound()
{
    module().deviceCheck.TestSound(*this, module().level, module().stream.PcmFormat);
}

void TForm1::Out_level()
{
    const int position = ui_->tb_level->value();
    setLevelLabel(audio::levelLabel(position));
    module().level.applyPosition(position);
}

void TForm1::WaveFormat()
{
    module().deviceCheck.WaveFormat(*this, module().stream.PcmFormat);
}

// The same question and stop as the close box, then the application ends.
void TForm1::Exit()
{
    bool canClose = false;
    FormCloseQuery(canClose);
    if (!canClose)
        return;
    quitConfirmed_ = true;
    terminateApplication();
}

void TForm1::Info()
{
    showBox(INFO_TEXT);
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    if (!DoYouWantToQuit()) {
        CanClose = false;
        return;
    }
    stopForQuit();
    CanClose = true;
}

// The stream is refilled no more. No volume is put back: the level is this
// program's own stream volume, which ends with the stream, so no volume of
// the user's outlives the program to restore. Writing back the one saved at
// activation (full, as the server gave it) would only raise a stream that
// plays on until the process ends, or, after a log-off that another program
// cancels, every later start.
void TForm1::stopForQuit()
{
    module().stream.TestOn = false;
}

void TForm1::noise_OnOff()
{
    module().stream.noise_OnOff();
}

void TForm1::x_1khz_0()
{
    synth::x_1khz_0(module().generator);
}

void TForm1::x_1khz_180()
{
    synth::x_1khz_180(module().generator);
}

void TForm1::x_441_sq()
{
    synth::x_441_sq(module().generator);
}

void TForm1::x_imd()
{
    synth::x_imd(module().generator);
}

void TForm1::x_imd_2nd()
{
    synth::x_imd_2nd(module().generator);
}

void TForm1::x_imd_3()
{
    synth::x_imd_3(module().generator);
}

bool TForm1::DoYouWantToQuit()
{
    return messageBox(QUIT_TEXT, BoxType::Custom, BOX_YES_NO, NO_HELP_CONTEXT) == RESULT_YES;
}

// --- window events ---

bool TForm1::event(QEvent* e)
{
    if (e->type() == WindowMessageEvent::eventType()) {
        Dispatch(static_cast<WindowMessageEvent&>(*e));
        return true;
    }
    if (e->type() == QEvent::WindowActivate && !activated_)
        firstActivation();
    return QWidget::event(e);
}

void TForm1::Dispatch(WindowMessageEvent& e)
{
    // Dispatching nests when a handler opens a box; each level keeps its own event.
    struct Current {
        QEvent*& slot;
        QEvent* outer;
        ~Current() { slot = outer; }
    } current{dispatching_, std::exchange(dispatching_, &e)};
    if (e.message.msg == audio::MM_WOM_PATHCHANGED) {
        // One read of the path for the tooltip and the description.
        const auto report = playingReport();
        testToolTip_->refresh(report);
        describeTestButton(*ui_->btn_noiseOnOff, report);
        return;
    }
    module().stream.Dispatch(e.message);
    if (e.message.msg == audio::MM_WOM_OPEN)
        describeTestButtonPath();
}

void TForm1::describeTestButtonPath()
{
    describeTestButton(*ui_->btn_noiseOnOff, playingReport());
}

void TForm1::firstActivation()
{
    activated_ = true;
    // A window manager has framed the window by now; fit the frame again.
    placeAsDesigned();
    // Queued, so the activation itself completes before the handler's boxes
    // take over. Focus coming back from those boxes, from the format chooser
    // or from another application activates the window again, and must not
    // run the device check again: only this first activation raises it.
    QMetaObject::invokeMethod(this, &TForm1::OnActivate, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent* e)
{
    if (quitConfirmed_) {
        e->accept();
        return;
    }
    bool CanClose = true;
    emit OnCloseQuery(CanClose);
    // A window that closes ends the program: nothing may ask again.
    quitConfirmed_ = CanClose;
    e->setAccepted(CanClose);
}

void TForm1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!activated_)
        placeAsDesigned();
}

void TForm1::placeAsDesigned()
{
    // The designed size includes the frame; Qt sizes the client area.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(DESIGNED_FRAME.size() - frame);
    move(DESIGNED_FRAME.topLeft());
}

// A Yes at log-off leaves nothing behind. If every program agrees, the
// desktop ends the session, and Qt hands that on as a Quit from the platform
// (XSMP's Die) which closes the window: eventFilter makes that close final by
// itself. If another program refuses, the log-off is cancelled and Qt says
// nothing; a flag set by the Yes would then excuse the next close from its
// question. Clearing such a flag once control returns to the loop would not
// do either: the Die comes through the loop, after every program answered.
bool TForm1::canEndSession()
{
    if (quitConfirmed_)
        return true;
    bool CanClose = true;
    emit OnCloseQuery(CanClose);
    return CanClose;
}

void TForm1::endSessionRequested(SessionEndRequest& request)
{
    // Without leave to interact no question can be put; the session then ends
    // without one, and the volume goes with this program's stream.
    if (!request.allowsInteraction())
        return;
    // On No, cancel alone: releasing after it would tell the manager that
    // the interaction ended without the cancel.
    if (canEndSession())
        request.release();
    else
        request.cancel();
}

bool TForm1::eventFilter(QObject* watched, QEvent* e)
{
    // The session is ending whatever this program says now; its question was
    // put, if at all, when the manager asked.
    if (watched == QCoreApplication::instance() && e->type() == QEvent::Quit && e->spontaneous())
        quitConfirmed_ = true;
    return QWidget::eventFilter(watched, e);
}

} // namespace sonivex::ui
