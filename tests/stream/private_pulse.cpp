#include "private_pulse.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace sonivex::audio::testing {

namespace {

using namespace std::chrono_literals;

constexpr auto GONE_WITHIN = 5s;
constexpr auto POLL = 20ms;

// Gone, or only waiting to be reaped by whoever adopted it.
bool gone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    stat >> pidField >> name >> state;
    return state == "Z";
}

} // namespace

PrivatePulse::PrivatePulse()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonivex-stream-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
}

PrivatePulse::~PrivatePulse()
{
    run("stop");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string PrivatePulse::run(const std::string& command) const
{
    // The run's own server must not be the one the script talks to.
    const std::string line = "env -u PULSE_SERVER SONIVEX_PULSE_DIR='" + dir_.string() + "' '" +
                             SONIVEX_TEST_PULSE_SCRIPT + "' " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[512];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool PrivatePulse::start()
{
    const std::string exports = run("start");
    const std::string key = "PULSE_SERVER='";
    const auto at = exports.find(key);
    if (at == std::string::npos)
        return false;
    const auto end = exports.find('\'', at + key.size());
    address_ = exports.substr(at + key.size(), end - at - key.size());
    return true;
}

void PrivatePulse::kill()
{
    pid_t pid = 0;
    std::ifstream(dir_ / "pid") >> pid;
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + GONE_WITHIN;
    while (!gone(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(POLL);
    std::filesystem::remove(dir_ / "pid");
    // A killed server leaves its pid file, and if nobody reaps it, a process
    // under that number: a new server would take it for one still running.
    std::filesystem::remove(dir_ / "runtime" / "pulse" / "pid");
}

} // namespace sonivex::audio::testing
