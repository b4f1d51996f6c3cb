// What the real-server tests need around the backend: whether the run
// provides a test server, a PulseAudio server of their own (so killing or
// recording it disturbs no other test), and the server's view of a sink
// input. The sink's monitor is recorded by MonitorRecorder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sonivex::audio::testing {

// The null sink that every test server has (start-pulseaudio.sh and
// with-test-server.sh name it), and its monitor.
inline constexpr std::string_view TEST_SINK = "nullsink";
inline constexpr std::string_view TEST_SINK_MONITOR = "nullsink.monitor";

// True when the test run provides a sound server to test against
// (SONIVEX_TEST_PULSE, which tests/servers/with-test-server.sh exports): the tests
// that need one are skipped without it.
bool testServerAvailable();
// That server's address as libpulse takes it (PULSE_SERVER); empty: the
// user's default.
std::string testServerAddress();
// Whether that server is PipeWire's (SONIVEX_TEST_SERVER=pipewire).
bool testServerIsPipeWire();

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

// Whether a PulseAudio server of a test's own can be started here: a machine
// whose desktop runs PipeWire has no pulseaudio program (the two conflict).
bool privateServerInstallable();

// pulseaudio as every test server runs it (start-pulseaudio.sh: the null
// sink TEST_SINK, no rewinds, so its monitor keeps every frame) with extra
// modules as given, in a directory of its own.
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

// What pactl prints (standard output and errors), with LC_ALL=C and the server given.
std::string pactl(const std::string& server, const std::string& args);
// What a shell command prints on its standard output.
std::string commandOutput(const std::string& command);
// The rate a PipeWire node (a sink, by name) runs at, from its negotiated
// format as pw-dump shows it; 0 if it has none.
std::uint32_t pipeWireNodeRateHz(const std::string& node);

// Asks the server to end a sink input, as a mixer's "kill" does (pactl has
// no command for it), and stays connected until the server has removed it:
// PipeWire's pulse server (0.3.65) confirms a kill before it passes it on to
// PipeWire, and drops it when the asking client disconnects at once, so the
// stream would play on. True once the sink input is gone; false if the
// server refused, or did not remove it within KILL_WITHIN.
inline constexpr std::chrono::seconds KILL_WITHIN{10};
bool killSinkInput(const std::string& server, std::uint32_t index);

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
