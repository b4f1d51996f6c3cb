/*
 * Gives the tests a PulseAudio server to work with and the means to inspect and disturb it. A
 * private server is a child process with its own temporary home and runtime directory, reached by
 * the socket address derived from that directory. Its state is read by running pactl through a
 * shell and picking values out of the text. Killing a stream goes through the client library
 * instead, because the caller must know that the removal has really happened.
 */
#include "test_server.h"

#include <pulse/pulseaudio.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace sonivex::audio::testing {

using namespace std::chrono_literals;

bool testServerAvailable()
{
    const char* flag = std::getenv("SONIVEX_TEST_PULSE");
    // Unset, empty and "0" all mean no; any other value means yes.
    return flag != nullptr && *flag != '\0' && std::string(flag) != "0";
}

bool testServerIsPipeWire()
{
    const char* server = std::getenv("SONIVEX_TEST_SERVER");
    return server != nullptr && std::string(server) == "pipewire";
}

bool privateServerInstallable()
{
    return std::system("command -v pulseaudio >/dev/null 2>&1") == 0;
}

std::string testServerAddress()
{
    const char* address = std::getenv("PULSE_SERVER");
    return address != nullptr ? address : "";
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                           const std::filesystem::path& output)
{
    // Everything is built before the fork: the child of a threaded process
    // may only make async-signal-safe calls.
    std::vector<std::string> environment;
    // Inherited entries that the caller overrides are left out, so that each such name appears
    // once: with HOME in env, the inherited HOME line is dropped.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (env.count(entry.substr(0, entry.find('='))) == 0)
            environment.push_back(entry);
    }
    for (const auto& [key, value] : env)
        environment.push_back(key + "=" + value);
    // Both arrays point into the strings of argv and environment, so environment must not grow
    // after this point.
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = output.string();
    const std::string log = out + ".log";

    pid_ = fork();
    if (pid_ != 0)
        return;
    // From here to the end only the child runs, with its output going to the given file and its
    // errors to the same name with .log added.
    dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    execvpe(args[0], args.data(), envp.data());
    // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
    // from the parent; 127 is the shell's status for a command not found.
    _exit(127);
}

ChildProcess::~ChildProcess()
{
    if (!running())
        return;
    signal(SIGTERM);
    // The poll also reaps the child, so the blocking wait is needed only after SIGKILL, when three
    // seconds of grace have run out.
    if (!eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 3s)) {
        signal(SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

void ChildProcess::signal(int sig)
{
    // A pid of -1 would make kill signal every process the user may signal, hence the check.
    if (running())
        ::kill(pid_, sig);
}

void ChildProcess::wait()
{
    if (running())
        waitpid(pid_, nullptr, 0);
    // Once reaped, the number may be given to another process, so it is forgotten here.
    pid_ = -1;
}

PrivateServer::PrivateServer(std::vector<std::string> extraModules) : modules_(std::move(extraModules))
{
    // mkdtemp writes the chosen name over the X's, so it needs a string of its own that can be
    // changed.
    std::string pattern = (std::filesystem::temp_directory_path() / "sonivex-wave-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(dir_ / "runtime");
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // The server puts its native socket at pulse/native under the runtime directory that start()
    // hands it.
    address_ = "unix:" + (dir_ / "runtime" / "pulse" / "native").string();
}

PrivateServer::~PrivateServer()
{
    // The server is stopped before its directories are removed from under it.
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool PrivateServer::start()
{
    std::vector<std::string> argv{SONIVEX_START_PULSEAUDIO};
    for (const auto& m : modules_)
        argv.push_back("--load=" + m);
    // A server from an earlier start is ended first, since the new one uses the same address.
    process_.reset();
    process_.emplace(argv,
                     std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", (dir_ / "runtime").string()},
                                                        {"HOME", (dir_ / "home").string()}},
                     dir_ / "server.out");
    // The process existing is not enough: the server counts as up once it answers a client. After
    // a failure the child is kept until the next start, kill() or destruction.
    const bool up = eventually([this] { return pactl(address_, "info").find("Server Name") != std::string::npos; }, 5s);
    if (up)
        pactl(address_, "set-default-sink " + std::string(TEST_SINK));
    return up;
}

void PrivateServer::kill()
{
    if (process_) {
        process_->signal(SIGKILL);
        // Reaping here leaves the destructor called by the reset below nothing to end, so its
        // SIGTERM and grace period are skipped.
        process_->wait();
    }
    process_.reset();
}

std::string pactl(const std::string& server, const std::string& args)
{
    // The C locale keeps the labels in the English that the parsers here search for. Error text is
    // merged into the result, so a failed call returns words rather than nothing. The args are
    // left unquoted for the shell to split.
    return commandOutput("LC_ALL=C pactl -s '" + server + "' " + args + " 2>&1");
}

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::uint32_t pipeWireNodeRateHz(const std::string& node)
{
    // The script prints the rate of the first Format entry it finds, or 0. If either tool fails,
    // the output is empty and converts to 0 as well.
    const std::string rate = commandOutput(
        "pw-dump " + node +
        " 2>/dev/null | python3 -c 'import json, sys\n"
        "for n in json.load(sys.stdin):\n"
        "    for f in n.get(\"info\", {}).get(\"params\", {}).get(\"Format\", []):\n"
        "        print(f.get(\"rate\", 0)); sys.exit()\n"
        "print(0)'");
    return static_cast<std::uint32_t>(std::strtoul(rate.c_str(), nullptr, 10));
}

namespace {

std::optional<std::uint32_t> numberAfter(const std::string& line, const std::string& key)
{
    const auto at = line.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    // Conversion skips blanks and stops at the first character that is no digit, so "front-left:
    // 65536 / 100%" yields 65536.
    return static_cast<std::uint32_t>(std::strtoul(line.c_str() + at + key.size(), nullptr, 10));
}

} // namespace

std::optional<SinkInputView> sinkInputView(const std::string& server, std::uint32_t index)
{
    std::istringstream in(pactl(server, "list sink-inputs"));
    const std::string header = "Sink Input #" + std::to_string(index);
    std::string line;
    bool found = false;
    SinkInputView view;
    while (std::getline(in, line)) {
        if (line.rfind("Sink Input #", 0) == 0) {
            if (found)
                break;
            // The whole line is compared, so that input 1 is not mistaken for input 12.
            found = line == header;
            continue;
        }
        if (!found)
            continue;
        if (line.find("Mute: ") != std::string::npos)
            view.muted = line.find("Mute: yes") != std::string::npos;
        if (line.find("\tVolume: ") == 0) {
            // A channel the line does not name reads as 0.
            view.leftVolume = numberAfter(line, "front-left: ").value_or(0);
            view.rightVolume = numberAfter(line, "front-right: ").value_or(0);
        }
        const auto eq = line.find(" = \"");
        if (eq != std::string::npos && line.back() == '"') {
            const auto start = line.find_first_not_of('\t');
            // Takes the name without its tabs and the value without its quotes. For two tabs and
            // media.name = "tone", eq is 12 and the line has 21 characters: the name is the 10
            // from position 2, the value the 21 - 12 - 5 = 4 from position 16.
            view.properties[line.substr(start, eq - start)] = line.substr(eq + 4, line.size() - eq - 5);
        }
    }
    if (!found)
        return std::nullopt;
    return view;
}

std::optional<std::uint32_t> sinkVolume(const std::string& server, const std::string& sink)
{
    return numberAfter(pactl(server, "get-sink-volume " + sink), "front-left: ");
}

bool killSinkInput(const std::string& server, std::uint32_t index)
{
    struct Run {
        pa_mainloop* loop;
        std::uint32_t index;
        bool confirmed = false;
        bool removed = false;
    };
    pa_mainloop* loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(loop);
    // The callbacks are plain C functions without captures, so they share this object through
    // their data pointer. It lives on the stack and must outlast the context.
    Run run{loop, index};
    pa_context* c = pa_context_new(api, "sonivex-test-kill");
    pa_context_set_subscribe_callback(
        c,
        [](pa_context*, pa_subscription_event_type_t t, std::uint32_t idx, void* r) {
            auto& run = *static_cast<Run*>(r);
            if ((t & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE && idx == run.index) {
                run.removed = true;
                pa_mainloop_quit(run.loop, 0);
            }
        },
        &run);
    pa_context_set_state_callback(
        c,
        [](pa_context* c, void* r) {
            auto& run = *static_cast<Run*>(r);
            const pa_context_state_t st = pa_context_get_state(c);
            if (st == PA_CONTEXT_READY) {
                // Subscribed before the kill is sent, so its removal cannot
                // come unseen.
                pa_operation_unref(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
                // Releasing the operation gives up only this reference; the request still goes out
                // and its callback still runs.
                pa_operation_unref(pa_context_kill_sink_input(
                    c, run.index,
                    [](pa_context*, int success, void* r) {
                        auto& run = *static_cast<Run*>(r);
                        run.confirmed = success != 0;
                        // A refused kill brings no removal event, so the loop is ended here
                        // instead of at the deadline.
                        if (!run.confirmed)
                            pa_mainloop_quit(run.loop, 1);
                    },
                    &run));
            } else if (!PA_CONTEXT_IS_GOOD(st)) {
                pa_mainloop_quit(run.loop, 1);
            }
        },
        &run);
    timeval deadline{};
    pa_gettimeofday(&deadline);
    pa_timeval_add(&deadline, std::chrono::duration_cast<std::chrono::microseconds>(KILL_WITHIN).count());
    // This timer bounds the whole exchange: without it, a server that stops answering would hold
    // the loop forever.
    pa_time_event* timeout = api->time_new(
        api, &deadline, [](pa_mainloop_api*, pa_time_event*, const timeval*, void* r) {
            pa_mainloop_quit(static_cast<Run*>(r)->loop, 1);
        },
        &run);
    // An empty address becomes null, which lets the library choose its default server. Autospawn
    // is off so that the attempt cannot launch a server. If connecting fails at once, the loop is
    // not entered.
    if (pa_context_connect(c, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0)
        pa_mainloop_run(loop, nullptr);
    // Disconnecting can call the state callback once more, which uses both run and the loop, so
    // the loop is freed last.
    api->time_free(timeout);
    pa_context_disconnect(c);
    pa_context_unref(c);
    pa_mainloop_free(loop);
    // Success takes both the server's reply to the kill and the removal event for that index.
    return run.confirmed && run.removed;
}

} // namespace sonivex::audio::testing
