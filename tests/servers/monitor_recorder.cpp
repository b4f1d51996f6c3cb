/*
 * Runs parec as a child process writing into a pipe, which a reader thread empties into one
 * growing byte buffer. For each read the reader also notes where it ended and when it came, so a
 * frame can be traced to its arrival. Waiters sleep on a condition variable and test their
 * predicate on the bytes so far, turned into frames. Stopping ends the child first, because that
 * ends the pipe and lets the reader be joined.
 */
#include "monitor_recorder.h"

#include "synth/synth.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sonivex::audio::testing {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t READ_CHUNK_BYTES = 4'096;
constexpr std::size_t FRAME_BYTES = synth::BYTES_PER_FRAME;
using FrameTime = std::chrono::duration<std::size_t, std::ratio<1, synth::SAMPLE_RATE_HZ>>;
constexpr std::size_t QUIET_FRAMES = std::chrono::duration_cast<FrameTime>(MonitorRecorder::QUIET).count();

} // namespace

MonitorRecorder::MonitorRecorder(std::string server, std::string monitorSource)
    : server_(std::move(server)), source_(std::move(monitorSource))
{
}

MonitorRecorder::~MonitorRecorder()
{
    stop();
}

bool MonitorRecorder::start()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string latency = "--latency-msec=" + std::to_string(CAPTURE_LATENCY_MS);
    const std::string rate = "--rate=" + std::to_string(synth::SAMPLE_RATE_HZ);
    const std::string channels = "--channels=" + std::to_string(synth::CHANNELS);
    const std::string server = "--server=" + server_;
    std::vector<const char*> argv = {"parec", "--raw", latency.c_str(), "-d", source_.c_str(), "--format=s16le",
                                     rate.c_str(), channels.c_str()};
    if (!server_.empty())
        argv.push_back(server.c_str());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const int spawned = posix_spawnp(&child_, "parec", &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end: while it stays open, the reader would see no end of
    // the pipe after parec exits, and stop() would hang in the join.
    close(fds[1]);
    if (spawned != 0) {
        // Keeps stop() from signalling a process that was never started.
        child_ = -1;
        close(fds[0]);
        return false;
    }
    readFd_ = fds[0];
    {
        std::lock_guard lock(mutex_);
        ended_ = false;
    }
    reader_ = std::thread([this, fd = readFd_] { readUntilEnd(fd); });
    // If parec exits early, the reader sets ended_ and this returns without waiting out
    // START_WITHIN. On failure the child and the reader are left for stop() or the destructor.
    return waitUntil([](const std::vector<synth::Frame>& f) { return !f.empty(); }, START_WITHIN);
}

// The predicate runs with mutex_ held, so it must work on the frames it is given: calling frames()
// or frameCount() from it would lock the same mutex twice.
bool MonitorRecorder::waitUntil(const std::function<bool(const std::vector<synth::Frame>&)>& heard,
                                std::chrono::milliseconds within)
{
    const auto until = Clock::now() + within;
    std::unique_lock lock(mutex_);
    // No buffer has this size, so the first pass tests the predicate even on an empty recording;
    // later passes skip wake-ups that brought no new bytes.
    for (std::size_t checked = SIZE_MAX;;) {
        if (bytes_.size() != checked) {
            checked = bytes_.size();
            if (heard(framesOf(bytes_)))
                return true;
        }
        if (ended_ || arrived_.wait_until(lock, until) == std::cv_status::timeout)
            return heard(framesOf(bytes_));
    }
}

bool MonitorRecorder::waitForQuietAfterSound(std::chrono::milliseconds within)
{
    return waitUntil(
        [](const std::vector<synth::Frame>& f) {
            // Searching backwards, the distance from the newest frame to the last sound is the
            // length of the silence at the end. A recording that is silent throughout reaches
            // rend() and does not count as quiet after sound.
            const auto lastSound = std::find_if(f.rbegin(), f.rend(), [](synth::Frame x) { return !silent(x); });
            return lastSound != f.rend() && static_cast<std::size_t>(lastSound - f.rbegin()) >= QUIET_FRAMES;
        },
        within);
}


void MonitorRecorder::stop()
{
    if (child_ > 0) {
        kill(child_, SIGTERM);
        waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    if (reader_.joinable())
        reader_.join();
    // Closed only after the join, so the reader cannot be reading a descriptor that is already
    // gone. Each resource is marked as released, which makes a second stop() harmless.
    if (readFd_ >= 0) {
        close(readFd_);
        readFd_ = -1;
    }
}

void MonitorRecorder::readUntilEnd(int fd)
{
    std::uint8_t chunk[READ_CHUNK_BYTES];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // Taken before the lock, so that waiting for a predicate to finish does not make the piece
        // look later than it was.
        const auto now = Clock::now();
        std::lock_guard lock(mutex_);
        if (got <= 0) {
            ended_ = true;
            arrived_.notify_all();
            return;
        }
        bytes_.insert(bytes_.end(), chunk, chunk + got);
        pieces_.push_back({bytes_.size(), now});
        arrived_.notify_all();
    }
}

std::vector<synth::Frame> MonitorRecorder::frames() const
{
    std::lock_guard lock(mutex_);
    return framesOf(bytes_);
}

std::size_t MonitorRecorder::frameCount() const
{
    std::lock_guard lock(mutex_);
    return bytes_.size() / FRAME_BYTES;
}

std::size_t MonitorRecorder::soundFrames() const
{
    const std::vector<synth::Frame> f = frames();
    return static_cast<std::size_t>(std::count_if(f.begin(), f.end(), [](synth::Frame x) { return !silent(x); }));
}

std::optional<MonitorRecorder::Clock::time_point> MonitorRecorder::arrivalOf(std::size_t frame) const
{
    std::lock_guard lock(mutex_);
    // With 4-byte frames, frame 2 ends at byte 11; of pieces ending at 8 and 12 the search picks
    // the second, the first whose end lies beyond that byte. A frame split between two reads thus
    // gets the time of the later one.
    const std::size_t lastByte = frame * FRAME_BYTES + FRAME_BYTES - 1;
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), lastByte,
                               [](std::size_t byte, const Piece& p) { return byte < p.endByte; });
    if (it == pieces_.end())
        return std::nullopt;
    return it->arrived;
}

} // namespace sonivex::audio::testing
