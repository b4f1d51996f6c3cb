/*
 * Runs a program in a forked child whose standard output and error go to two temporary files, read
 * back once the child has ended. With files instead of pipes, a child that writes a lot cannot
 * block on a full pipe while the parent waits. A failed fork throws, while a failure in the child
 * shows as exit status 127.
 */
#include "tool_run.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace sonivex::testing {

namespace {

constexpr int EXIT_NOT_EXECUTED = 127;
constexpr int SIGNALLED_BASE = 128;

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Anonymous: gone with the handle, never left in a test's directory.
File scratchFile()
{
    File f(std::tmpfile(), &std::fclose);
    if (!f)
        throw std::runtime_error("no temporary file for a tool's output");
    return f;
}

std::string contents(std::FILE* f)
{
    // The child wrote through a duplicate descriptor sharing this file offset, which therefore
    // stands after the output.
    std::rewind(f);
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        text.append(chunk, n);
    return text;
}

} // namespace

Outcome runTool(const std::string& program, const std::vector<std::string>& args, const RunSettings& settings)
{
    const File out = scratchFile();
    const File err = scratchFile();
    // Made before the fork: the child only calls what is safe there.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string directory = settings.workingDirectory.string();

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork to run " + program);
    if (pid == 0) {
        if ((!directory.empty() && ::chdir(directory.c_str()) != 0)
            || ::dup2(::fileno(out.get()), STDOUT_FILENO) < 0 || ::dup2(::fileno(err.get()), STDERR_FILENO) < 0)
            ::_exit(EXIT_NOT_EXECUTED);
        // Set after the fork, so the limit binds the child and not the test process.
        if (settings.fileSizeLimit) {
            const rlimit limit{*settings.fileSizeLimit, *settings.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(EXIT_NOT_EXECUTED);
    }
    int status = 0;
    // A signal caught here can interrupt the wait, so it is retried.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome r;
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : SIGNALLED_BASE + WTERMSIG(status);
    r.out = contents(out.get());
    r.err = contents(err.get());
    return r;
}

} // namespace sonivex::testing
