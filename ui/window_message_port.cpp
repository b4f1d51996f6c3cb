#include "ui/window_message_port.h"

#include <QCoreApplication>

namespace sonivex::ui {

WindowMessageEvent::WindowMessageEvent(const audio::Message& m)
    : QEvent(eventType()), message(m)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowMessagePort::WindowMessagePort(QObject* target)
    : target_(target)
{
}

void WindowMessagePort::postMessage(const audio::Message& m)
{
    // Posting under the lock keeps detach() from returning while a post to
    // the target is under way.
    std::lock_guard lock(mutex_);
    if (target_ != nullptr)
        QCoreApplication::postEvent(target_, new WindowMessageEvent(m));
}

void WindowMessagePort::detach()
{
    std::lock_guard lock(mutex_);
    target_ = nullptr;
}

} // namespace sonivex::ui
