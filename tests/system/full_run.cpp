// One whole run of the program, started as app/main.cpp starts it (the
// PulseAudio backend, the real boxes and format chooser), with a scripted
// user instead of a person: answer the notice and the chooser, press Test, switch signals,
// move the level, stop, open Info, quit with Yes. For tools/leaks.sh, which
// runs it under Valgrind; the steps wait for conditions, not times, so a
// slow run takes the same path. Exit code 0 once the loop has ended.
#include "app/application.h"
#include "app/start_up.h"
#include "ui/noiseut1.h"

#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto STEP_EVERY = 50ms;
// Long enough for a few buffers even when run many times slower.
constexpr auto PLAY_FOR = 3s;
constexpr int LEVEL = 20;
// The notice and the format chooser of the first activation.
constexpr int ACTIVATION_BOXES = 2;

struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Goes with the window; `finished` is set once the last step is taken.
class ScriptedUser : public QObject {
public:
    ScriptedUser(sonivex::ui::TForm1& form, bool& finished) : QObject(&form), form_(form), finished_(finished)
    {
        const auto streaming = [] { return sonivex::ui::noiseut1::state().stream.hWaveOut != 0; };
        const auto released = [] { return sonivex::ui::noiseut1::state().stream.hWaveOut == 0; };
        steps_ = {
            {"activation answered", [this] { return answered_ >= ACTIVATION_BOXES; }, [this] { click<QPushButton>("btn_noiseOnOff"); }},
            {"noise playing", [=, this] { return streaming() && played(); }, [this] { click<QRadioButton>("rb_1k_0"); }},
            {"1,050 Hz playing", [this] { return played(); }, [this] { click<QRadioButton>("rb_imd_3"); }},
            {"IMD 8/9 kHz playing", [this] { return played(); }, [this] { child<QSlider>("tb_level")->setValue(LEVEL); }},
            {"level moved", [this] { return played(); }, [this] { click<QPushButton>("btn_noiseOnOff"); }},
            {"stopped", released, [this] { click<QToolButton>("sbtn_info"); }},
            {"Info answered", [this] { return answered_ >= ACTIVATION_BOXES + 1; }, [this] { click<QToolButton>("sbtn_exit"); }},
        };
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start(STEP_EVERY);
    }

private:
    template <class T>
    T* child(const char* name)
    {
        return form_.findChild<T*>(QString::fromLatin1(name));
    }

    template <class T>
    void click(const char* name)
    {
        child<T>(name)->click();
    }

    bool played() const { return Clock::now() - since_ >= PLAY_FOR; }

    void tick()
    {
        // Every box and the chooser take the default: Enter (OK, Yes).
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // A box still open a tick later is the same box, not another.
            if (lastAnswered_ != modal)
                ++answered_;
            lastAnswered_ = modal;
            QTest::keyClick(modal, Qt::Key_Return);
            return;
        }
        if (next_ == steps_.size() || !steps_[next_].ready())
            return;
        std::printf("full run: %s\n", steps_[next_].name);
        std::fflush(stdout);
        since_ = Clock::now();
        // Queued: a step that opens a box must not hold this timer, which
        // answers the box from the box's own loop.
        QTimer::singleShot(0, this, steps_[next_++].act);
        finished_ = next_ == steps_.size();
    }

    sonivex::ui::TForm1& form_;
    bool& finished_;
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int answered_ = 0;
    QPointer<QWidget> lastAnswered_; // cleared when that box goes
    Clock::time_point since_ = Clock::now();
};

} // namespace

int main(int argc, char* argv[])
{
    sonivex::app::Application app(argc, argv);
    bool finished = false;
    sonivex::app::runProgram([&finished](sonivex::ui::TForm1& form) { new ScriptedUser(form, finished); });
    std::printf("full run: %s\n", finished ? "quit after every step" : "ended before the last step");
    return finished ? 0 : 1;
}
