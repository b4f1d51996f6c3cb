#include "audio/pulse/doorbell.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace sonivex::audio {

Doorbell::Doorbell(pa_mainloop_api* api, std::function<void()> onRing) : api_(api), onRing_(std::move(onRing))
{
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ >= 0)
        event_ = api_->io_new(api_, fd_, PA_IO_EVENT_INPUT, onReadable, this);
}

Doorbell::~Doorbell()
{
    // The watch goes first, so no callback reaches a closed descriptor.
    if (event_ != nullptr)
        api_->io_free(event_);
    if (fd_ >= 0)
        close(fd_);
}

void Doorbell::ring()
{
    const std::uint64_t one = 1;
    // Only a full counter refuses, and a full counter has rung already.
    [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

void Doorbell::onReadable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    std::uint64_t rings = 0;
    [[maybe_unused]] const auto read = ::read(fd, &rings, sizeof rings);
    static_cast<Doorbell*>(self)->onRing_();
}

} // namespace sonivex::audio
