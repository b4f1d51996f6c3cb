// Which PipeWire server to watch: the one that serves the pulse socket the
// program plays to. pipewire-pulse puts its socket (pulse/native) in the
// same runtime folder as PipeWire's own (pipewire-0), so a pulse address in
// a folder names the PipeWire socket beside it.
//
// Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace sonivex::audio::pipewire {

// The socket's name as libpipewire's remote name takes it: a path beside a
// pulse socket named by `pulseServer` (PULSE_SERVER's form: "unix:/run/user
// /1000/pulse/native" or a bare path), or empty for libpipewire's own
// choice (PIPEWIRE_REMOTE, else pipewire-0 in XDG_RUNTIME_DIR), which is
// also where libpulse looks for the pulse socket when no server is named.
// `pipewireRemote` is PIPEWIRE_REMOTE: set, it wins, as it does for
// every PipeWire client.
std::string remoteFor(std::string_view pulseServer, std::string_view pipewireRemote);

} // namespace sonivex::audio::pipewire
