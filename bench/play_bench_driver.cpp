// The program as app/main.cpp starts it (the PulseAudio backend, the window,
// the real boxes and format chooser), made to play IMD 8/9 kHz for
// bench/cpu.sh: a starter answers the notice and the chooser with their
// defaults, picks the signal, presses Test, prints "playing" once the stream
// is open, and then stops its timer, so from there on the process is the
// program playing and nothing else. It plays until it is terminated.
// Needs a server that tests/servers/with-test-server.sh starts.
#include "app/application.h"
#include "app/start_up.h"
#include "ui/noiseut1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

// The notice and the format chooser of the first activation.
constexpr int ACTIVATION_BOXES = 2;
constexpr auto STEP_EVERY = 50ms;

class Starter : public QObject {
public:
    explicit Starter(sonivex::ui::TForm1& form) : QObject(&form), form_(form)
    {
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(STEP_EVERY);
    }

private:
    void tick()
    {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // A box still open a tick later is the same box, not another.
            if (lastAnswered_ != modal)
                ++answered_;
            lastAnswered_ = modal;
            QTest::keyClick(modal, Qt::Key_Return);
            return;
        }
        if (answered_ < ACTIVATION_BOXES)
            return;
        if (!pressed_) {
            pressed_ = true;
            // Queued: Test opens the stream from the window's own loop, not
            // from inside this timer.
            QTimer::singleShot(0, this, [this] {
                click("rb_imd_3");
                click("btn_noiseOnOff");
            });
            return;
        }
        if (sonivex::ui::noiseut1::state().stream.hWaveOut == 0)
            return;
        timer_.stop();
        std::printf("playing\n");
        std::fflush(stdout);
    }

    void click(const char* name) { form_.findChild<QAbstractButton*>(QString::fromLatin1(name))->click(); }

    sonivex::ui::TForm1& form_;
    QTimer timer_;
    int answered_ = 0;
    QPointer<QWidget> lastAnswered_; // cleared when that box goes
    bool pressed_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    sonivex::app::Application app(argc, argv);
    sonivex::app::runProgram([](sonivex::ui::TForm1& form) { new Starter(form); });
    return 0;
}
