// A PulseAudio server of the test's own, started by tools/test-pulse.sh in a
// directory of its own: recording its sink hears no other test, and killing
// it disturbs none.
#pragma once

#include <filesystem>
#include <string>

namespace sonivex::audio::testing {

class PrivatePulse {
public:
    PrivatePulse();
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // Starts the server (again, after kill); false if it did not come up.
    bool start();
    // Kills the server as a crash would, and waits until it is gone.
    void kill();
    // The address libpulse and parec take.
    const std::string& address() const { return address_; }

private:
    std::string run(const std::string& command) const;

    std::filesystem::path dir_;
    std::string address_;
};

} // namespace sonivex::audio::testing
