#include "scripted_user.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace sonivex::system {

namespace {

constexpr std::chrono::milliseconds STEP_EVERY{50};

} // namespace

ScriptedUser::ScriptedUser(ui::TForm1& form, std::vector<Step> steps, bool& finished)
    : QObject(&form), form_(form), steps_(std::move(steps)), finished_(finished)
{
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start(STEP_EVERY);
}

void ScriptedUser::tick()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        // A box still open a tick later is the same box, not another.
        if (lastAnswered_ != modal)
            ++answered_;
        lastAnswered_ = modal;
        QTest::keyClick(modal, Qt::Key_Return);
        return;
    }
    if (next_ == steps_.size() || !steps_[next_].ready(*this, Clock::now() - since_))
        return;
    std::printf("scripted user: %s\n", steps_[next_].name);
    std::fflush(stdout);
    since_ = Clock::now();
    // Queued: a step that opens a box must not hold this timer, which
    // answers the box from the box's own loop.
    QTimer::singleShot(0, this, [this, act = steps_[next_++].act] { act(*this); });
    finished_ = next_ == steps_.size();
}

} // namespace sonivex::system
