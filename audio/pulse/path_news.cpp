/*
 * One flag under the mutex gates the posts: changed() sets it, pathRead() and watch() clear it.
 */
#include "audio/pulse/path_news.h"

namespace sonivex::audio {

void PathNews::watch(CallbackWindow* window)
{
    const std::lock_guard lock(mutex_);
    window_ = window;
    // A message still outstanding for the former window must not silence the new one.
    posted_ = false;
}

void PathNews::pathRead()
{
    const std::lock_guard lock(mutex_);
    posted_ = false;
}

void PathNews::changed()
{
    const std::lock_guard lock(mutex_);
    if (window_ == nullptr || posted_)
        return;
    posted_ = true;
    window_->postMessage(Message{.msg = MM_WOM_PATHCHANGED});
}

} // namespace sonivex::audio
