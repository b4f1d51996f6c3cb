/*
 * Writes output so that a regular file appears under its final name only when complete. open picks
 * between standard output, an existing device or pipe written directly, and a temporary file
 * beside the target; write fills it, and commit closes and renames it. Without a successful commit
 * the destructor discards the temporary file. While that file exists, signal handlers share its
 * path through a static buffer, which guardTemp fills and unguardTemp clears.
 */
#include "render/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonivex::render {

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;

std::string describe(const std::string& what, const std::string& path, int err)
{
    return "cannot " + what + " '" + path + "': " + std::strerror(err);
}

// The temporary file is removed if the run is interrupted; the handler may
// only touch this fixed buffer. One render per process, on one thread.
char interruptedTemp[4096];
constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Uses only calls permitted in a signal handler. Raising the signal again under its default action
// lets the parent process see that the signal ended the run.
extern "C" void removeTempAndDie(int sig)
{
    if (interruptedTemp[0] != '\0')
        ::unlink(interruptedTemp);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void guardTemp(const std::string& path)
{
    // A path that does not fit with its terminating null gets no handlers.
    if (path.size() >= sizeof interruptedTemp)
        return;
    // Copied before the handlers are installed, so they cannot meet a half-written path.
    std::memcpy(interruptedTemp, path.c_str(), path.size() + 1);
    for (int sig : CLEANUP_SIGNALS)
        std::signal(sig, removeTempAndDie);
}

void unguardTemp()
{
    for (int sig : CLEANUP_SIGNALS)
        std::signal(sig, SIG_DFL);
    interruptedTemp[0] = '\0';
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the slash is at 0 and the directory is the root, not an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::open(const std::string& path)
{
    // The descriptor is not owned and there is no temporary path, so commit and discard neither
    // close nor rename anything.
    if (path == "-")
        return std::unique_ptr<OutputFile>(new OutputFile(STDOUT_FILENO, false, path, {}));

    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return describe("write", path, EISDIR);
        // A device or a pipe is written as it is: it cannot be replaced.
        if (!S_ISREG(existing.st_mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return describe("open", path, errno);
            return std::unique_ptr<OutputFile>(new OutputFile(fd, true, path, {}));
        }
    }

    // "out/" with no such directory leaves an empty name and is reported as a directory.
    if (baseOf(path).empty())
        return describe("write", path, EISDIR);
    // Staying in the target's directory keeps the rename within one file system. mkostemp replaces
    // the X characters in place, so the string must be writable.
    std::string temp = directoryOf(path) + "/." + baseOf(path) + ".partial-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return describe("write", path, errno);
    guardTemp(temp);
    // The mask can be read only by setting it, so it is put back at once. mkostemp creates the
    // file for its owner alone; with a mask of 022 the mode becomes 0644, as for an ordinarily
    // created file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, NEW_FILE_MODE & ~mask);
    return std::unique_ptr<OutputFile>(new OutputFile(fd, true, path, temp));
}

OutputFile::OutputFile(int fd, bool ownsFd, std::string finalPath, std::string tempPath)
    : fd_(fd), ownsFd_(ownsFd), finalPath_(std::move(finalPath)), tempPath_(std::move(tempPath))
{
}

OutputFile::~OutputFile()
{
    if (!committed_)
        discard();
}

bool OutputFile::write(const std::uint8_t* bytes, std::size_t count)
{
    // A call may take only part of the bytes, so the rest is offered again; an interrupted call is
    // repeated. A result of 0 sets no errno and is reported as EIO.
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = describe("write", finalPath_, n < 0 ? errno : EIO);
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string OutputFile::commit()
{
    // An earlier failed write keeps an incomplete file from being renamed into place.
    if (!error_.empty())
        return error_;
    if (ownsFd_) {
        const int fd = fd_;
        // Cleared before closing, so that discard does not close the same descriptor again if
        // close or rename fails.
        fd_ = -1;
        // Closing comes before the rename because it can still report a write error.
        if (::close(fd) != 0)
            return describe("write", finalPath_, errno);
    }
    if (!tempPath_.empty()) {
        if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0)
            return describe("write", finalPath_, errno);
        unguardTemp();
    }
    committed_ = true;
    return {};
}

void OutputFile::discard()
{
    if (ownsFd_ && fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // The file is removed while still guarded, so a signal before the unlink also cleans it up.
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        unguardTemp();
    }
}

} // namespace sonivex::render
