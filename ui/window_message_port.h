// Carries the device's notifications to a window as posted Qt events, so they
// are handled on the UI thread by whichever event loop is running, a modal
// box's nested loop included.
#pragma once

#include "audio/wave.h"

#include <QEvent>

#include <mutex>

class QObject;

namespace sonivex::ui {

// One window message, as posted.
class WindowMessageEvent final : public QEvent {
public:
    explicit WindowMessageEvent(const audio::Message& m);
    static QEvent::Type eventType();

    audio::Message message;
};

// Thread contract: postMessage may be called from any thread (a backend's
// own thread); detach is called on the UI thread before the target goes, and
// from then on messages are dropped.
class WindowMessagePort final : public audio::CallbackWindow {
public:
    explicit WindowMessagePort(QObject* target);
    void postMessage(const audio::Message& m) override;
    void detach();

private:
    std::mutex mutex_;
    QObject* target_; // guarded by mutex_
};

} // namespace sonivex::ui
