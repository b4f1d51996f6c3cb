#include "audio/pipewire/remote.h"

namespace sonivex::audio::pipewire {

namespace {
constexpr std::string_view UNIX_PREFIX = "unix:";
constexpr std::string_view PULSE_SOCKET = "/pulse/native";
constexpr std::string_view PIPEWIRE_SOCKET = "/pipewire-0";
} // namespace

std::string remoteFor(std::string_view pulseServer, std::string_view pipewireRemote)
{
    if (!pipewireRemote.empty())
        return {};
    std::string_view path = pulseServer;
    if (path.starts_with(UNIX_PREFIX))
        path.remove_prefix(UNIX_PREFIX.size());
    // A server list, a host or a TCP address names no folder here.
    if (!path.starts_with('/') || !path.ends_with(PULSE_SOCKET) || path.find(' ') != std::string_view::npos)
        return {};
    path.remove_suffix(PULSE_SOCKET.size());
    return std::string(path) + std::string(PIPEWIRE_SOCKET);
}

} // namespace sonivex::audio::pipewire
