// What the real-server tests need around the backend: a PulseAudio server
// of their own (so killing or recording it disturbs no other test), a
// recorder of a sink's monitor, and the server's view of a sink input.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sonivex::audio::testing {

// True when the test run provides PulseAudio (tools/test.sh, .ci/run).
bool pulseTestsEnabled();

// A child process, ended (SIGTERM, then waited for) when the object goes.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    void signal(int sig);
    void wait();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// pulseaudio with a null sink "nullsink" (no rewinds, so its monitor keeps
// every frame) and extra modules as given, in a directory of its own.
class PrivateServer {
public:
    explicit PrivateServer(std::vector<std::string> extraModules = {});
    ~PrivateServer();
    bool start();
    void kill(); // SIGKILL, as a crash would
    const std::string& address() const { return address_; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::vector<std::string> modules_;
    std::filesystem::path dir_;
    std::string address_;
    std::optional<ChildProcess> process_;
};

// Output of a command run through the shell, with LC_ALL=C and the server given.
std::string pactl(const std::string& server, const std::string& args);

// The server's view of one sink input.
struct SinkInputView {
    std::uint32_t leftVolume = 0;
    std::uint32_t rightVolume = 0;
    bool muted = false;
    std::map<std::string, std::string> properties;
};
std::optional<SinkInputView> sinkInputView(const std::string& server, std::uint32_t index);
// The raw volume of the sink's first channel.
std::optional<std::uint32_t> sinkVolume(const std::string& server, const std::string& sink);

// Records a sink's monitor as raw s16le stereo 44,100 Hz into a file.
class MonitorRecorder {
public:
    MonitorRecorder(const std::string& server, const std::string& sink, const std::filesystem::path& file);
    std::vector<std::int16_t> stop();

private:
    std::filesystem::path file_;
    std::optional<ChildProcess> parec_;
};

// Polls `check` until it holds or `timeout` passes.
template <class Check>
bool eventually(Check check, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!check()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace sonivex::audio::testing
