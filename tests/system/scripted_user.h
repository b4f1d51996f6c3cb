// A user played by a script, for whole runs of the program (runProgram):
// every box and the format chooser take the default (Enter: OK, Yes), and
// the steps are taken in order, each once its condition holds. The steps
// wait for conditions, not times, so a slow run takes the same path.
//
// Thread contract: UI thread; it lives as a child of the window and goes
// with it.
#pragma once

#include "ui/noiseut1.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace sonivex::system {

class ScriptedUser : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    struct Step {
        const char* name;
        // Whether the step may be taken now; `sinceLast` is the time since
        // the step before was taken.
        std::function<bool(const ScriptedUser& user, Clock::duration sinceLast)> ready;
        std::function<void(ScriptedUser& user)> act;
    };

    // `finished` is set once the last step is taken.
    ScriptedUser(ui::TForm1& form, std::vector<Step> steps, bool& finished);

    // How many boxes (the chooser among them) have been answered so far.
    int answered() const { return answered_; }
    // Answers no more boxes and takes no more steps: from here on the
    // script costs the run nothing, not even its timer's wakeups.
    void stop() { timer_.stop(); }

    template <class T>
    T* child(const char* name) const
    {
        return form_.findChild<T*>(QString::fromLatin1(name));
    }

private:
    void tick();

    ui::TForm1& form_;
    std::vector<Step> steps_;
    bool& finished_;
    QTimer timer_;
    std::size_t next_ = 0;
    int answered_ = 0;
    QPointer<QWidget> lastAnswered_; // cleared when that box goes
    Clock::time_point since_ = Clock::now();
};

} // namespace sonivex::system
