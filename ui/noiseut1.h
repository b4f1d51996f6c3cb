// Module noiseut1: the main window TForm1, its one instance Form1, and the
// module state the window's handlers work on.
//
// Thread contract: everything here runs on the UI thread. The only way in
// from another thread is the window's CallbackWindow (callbackWindow()),
// whose postMessage queues the message as an event for this window.
#pragma once

#include "audio/device_check.h"
#include "audio/level.h"
#include "audio/stream.h"
#include "pathcheck/written_tap.h"
#include "synth/synth.h"
#include "ui/session_end.h"
#include "ui/window_message_port.h"

#include <QWidget>

#include <array>

#include <cstdint>
#include <memory>
#include <string_view>

class QRadioButton;

namespace sonivex::audio {
class PathRecorder;
}

namespace Ui {
class TForm1;
}

namespace sonivex::ui {

class PathCheckEntry;
class TestButtonToolTip;
class TForm1;

// The running state of the program, kept apart from the form object, zero at
// start. There is one window, so the state is made with Form1 and goes with it.
namespace noiseut1 {

struct ModuleState {
    explicit ModuleState(audio::StreamHost& host)
        : stream(host)
    {
    }
    synth::Generator generator;
    audio::OutputLevel level;       // SavedVolume, LevelVolume, Volume
    audio::DeviceCheck deviceCheck; // FormatChoose
    audio::WaveStream stream;       // TestOn, hWaveOut, PcmFormat and the buffers
    pathcheck::WrittenTap writtenTap; // what was written while a path check records
};

// Valid while Form1 exists.
ModuleState& state();

} // namespace noiseut1

// The one main window; set once it is fully created, cleared when it goes.
extern TForm1* Form1;

class TForm1 : public QWidget, public audio::StreamHost, public audio::DeviceCheckHost {
    Q_OBJECT

public:
    // Loads the layout (hidden, rb_noise checked, tb_level at 0) and binds the
    // events. The path check records with `pathRecorder`, which outlives the
    // window; without one it says there is no server to record from.
    // Throws std::logic_error if a TForm1 already exists.
    explicit TForm1(audio::PathRecorder* pathRecorder = nullptr, QWidget* owner = nullptr);
    ~TForm1() override;

    // The checked radio buttons, as the synthesis reads them for each fill.
    synth::SignalChecks checkedSignals() const;

    // The desktop's session manager asks whether the session may end (Qt's
    // commitDataRequest): with leave to ask, the close query is put; No
    // cancels the end of the session.
    void endSessionRequested(SessionEndRequest& request);
    // The close query, answered for the desktop's end of session.
    bool canEndSession();

    // audio::StreamHost and audio::DeviceCheckHost
    void testOnChanged(bool testOn) override;
    void streamFailed(audio::StreamFailure failure) override;
    void fillBuffer(std::uint8_t* buffer) override;
    audio::CallbackWindow* callbackWindow() override;
    void inheritedDispatch(audio::Message& m) override;
    int levelPosition() override;
    void setLevelLabel(std::string_view text) override;
    void showNotice(audio::CheckNotice notice) override;
    void* ownerWindow() override;
    const char* chooserTitle() override;

    // Handlers, bound to events by name. The sender is not read.
public slots:
    void TestSound();
    void Out_level();
    void WaveFormat();
    void Exit();
    void Info();
    void FormCloseQuery(bool& CanClose);
    void noise_OnOff();
    void x_1khz_0();
    void x_1khz_180();
    void x_441_sq();
    void x_imd();
    void x_imd_2nd();
    void x_imd_3();
    bool DoYouWantToQuit();

signals:
    // Raised once, when the shown window first becomes active.
    void OnActivate();
    // Raised when the window is about to close; a handler may clear CanClose.
    void OnCloseQuery(bool& CanClose);

protected:
    // The window's dispatcher: the device's messages go to the stream, but
    // the news that the path changed, which refreshes the report on screen;
    // every other event goes on to the base window's handling.
    bool event(QEvent* e) override;
    // Watches the application for the platform's Quit: the session's end.
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Fonts and colours the form description cannot hold: pixel heights
    // with a stand-in family, labels sized to their text, the track bar's face.
    void applyLook();
    // Finds each signal's button and gives it its caption.
    void takeSignalButtons();
    QRadioButton& signalButton(synth::Signal s) const;
    void makeCheckedRadioTheTabStop();
    void Dispatch(WindowMessageEvent& e);
    void firstActivation();
    void placeAsDesigned();
    void showBox(std::string_view text);
    // The Test button's description for a screen reader, with the path
    // report while a signal plays: made anew when Test turns on or off, when
    // the stream has opened (its handle is known only then) and on path news.
    void describeTestButtonPath();
    // What a Yes to the quit question does before the program ends.
    void stopForQuit();

    std::unique_ptr<Ui::TForm1> ui_;
    std::array<QRadioButton*, synth::SIGNAL_COUNT> signalButtons_{};
    WindowMessagePort port_;
    TestButtonToolTip* testToolTip_ = nullptr; // owned by the Test button
    QEvent* dispatching_ = nullptr; // the message event being dispatched
    bool activated_ = false;
    bool quitConfirmed_ = false; // final: no close asks again
    // The way to the path check; goes before the module state it reads.
    std::unique_ptr<PathCheckEntry> pathCheck_;
};

} // namespace sonivex::ui
