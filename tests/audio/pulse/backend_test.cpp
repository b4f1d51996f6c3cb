// What the PulseAudio backend does beyond the backends' contract (that is
// backend_contract.h): its thread, the sinks it counts, the buffer it asks
// for and the names it gives, its own stream volume, and a server that goes
// away (every frame played unchanged is server_test.cpp's, on each server).
// Against the run's test server, or a private server of the test's own for
// remembering volumes and being killed.
#include "fed_stream.h"
#include "frame_check.h"
#include "message_queue.h"
#include "server_waits.h"
#include "test_server.h"

#include "backend_inspector.h"
#include "audio/pulse/backend.h"
#include "audio/pulse/mapping.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using synth::Frame;
using testing::PrivateServer;
using testing::privateServerInstallable;
using testing::sinkInputView;

constexpr std::size_t FRAMES = 4096;
constexpr std::size_t BYTES = FRAMES * 4;
constexpr std::uint32_t HDR_SIZE = sizeof(WaveHdr);
using testing::ANSWER;

// Buffers in flight, two as the stream keeps, refilled from a running frame
// count.
struct Buffers {
    explicit Buffers(std::size_t count = 2)
        : data(count, std::vector<char>(BYTES)), hdr(count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            hdr[i].lpData = data[i].data();
            hdr[i].dwBufferLength = BYTES;
        }
    }
    WaveHdr* fill(std::size_t i)
    {
        auto* samples = reinterpret_cast<std::int16_t*>(data.at(i).data());
        for (std::size_t f = 0; f < FRAMES; ++f, ++nextFrame) {
            const Frame frame = testing::Counting::of(nextFrame);
            samples[2 * f] = frame.left;
            samples[2 * f + 1] = frame.right;
        }
        return &hdr.at(i);
    }
    std::size_t indexOf(std::uintptr_t address) const
    {
        return static_cast<std::size_t>(reinterpret_cast<const WaveHdr*>(address) - hdr.data());
    }
    std::vector<std::vector<char>> data;
    std::vector<WaveHdr> hdr;
    std::uint64_t nextFrame = 0;
};

class PulseBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::testServerAvailable())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
    }

    // Opens through the mapper and takes the MM_WOM_OPEN.
    static HWAVEOUT openMapper(PulseWaveBackend& be, QueueWindow& win)
    {
        HWAVEOUT h = NULL_HWAVEOUT;
        const WaveFormatEx f = fixedPcmFormat();
        EXPECT_EQ(be.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        const auto m = win.waitPop(ANSWER);
        EXPECT_TRUE(m && m->msg == MM_WOM_OPEN && m->wParam == h);
        return h;
    }

    static void startBoth(PulseWaveBackend& be, HWAVEOUT h, Buffers& b)
    {
        for (auto& hdr : b.hdr)
            ASSERT_EQ(be.prepareHeader(h, &hdr, HDR_SIZE), MMSYSERR_NOERROR);
        for (std::size_t i = 0; i < b.hdr.size(); ++i)
            ASSERT_EQ(be.write(h, b.fill(i), HDR_SIZE), MMSYSERR_NOERROR);
    }
};

std::string threadName(pthread_t thread)
{
    std::array<char, 16> name{}; // the kernel's limit, terminating zero included
    EXPECT_EQ(pthread_getname_np(thread, name.data(), name.size()), 0);
    return name.data();
}

std::vector<std::string> processThreadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// The program is known by its main thread's name (ps, top, pkill); only
// libpulse's own thread goes by the backend's name. No server is needed.
TEST(PulseBackendThread, NamesItsOwnThreadAndLeavesTheCreatorsName)
{
    const std::string before = threadName(pthread_self());
    const PulseWaveBackend be({.server = "unix:/nonexistent/sonivex/native"});
    EXPECT_EQ(threadName(pthread_self()), before);
    // libpulse's thread names itself once it runs.
    std::vector<std::string> names;
    EXPECT_TRUE(eventually(
        [&] {
            names = processThreadNames();
            return std::count(names.begin(), names.end(), PULSE_THREAD_NAME) == 1;
        },
        ANSWER))
        << "threads: " << ::testing::PrintToString(names);
    EXPECT_EQ(threadName(pthread_self()), before);
}

TEST_F(PulseBackend, LeavesOutTheStandInSink)
{
    if (!privateServerInstallable())
        GTEST_SKIP() << "no pulseaudio program here for a server of the test's own";
    PrivateServer server({"module-null-sink sink_name=auto_null"});
    ASSERT_TRUE(server.start());
    ASSERT_NE(testing::pactl(server.address(), "list short sinks").find("auto_null"), std::string::npos);
    PulseWaveBackend be({.server = server.address()});
    EXPECT_EQ(be.getNumDevs(), 1u);
}

// The stream asks for the buffer the refills were measured with, and tells
// the server whose it is.
TEST_F(PulseBackend, StreamGetsItsBufferAndNamesItself)
{
    PulseWaveBackend be;
    QueueWindow win;
    const HWAVEOUT h = openMapper(be, win);

    const auto attr = testing::grantedBufferAttr(be, h);
    ASSERT_TRUE(attr.has_value());
    EXPECT_EQ(attr->minreq, PULSE_MIN_REQUEST);
    EXPECT_LE(attr->prebuf, BYTES) << "a prebuffer beyond one buffer stalls the start";
    const auto view = sinkInputView(testing::testServerAddress(), *testing::sinkInputIndex(be, h));
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->properties.at("application.name"), "Sonivex");
    EXPECT_EQ(view->properties.at("media.name"), "Sonivex");
    EXPECT_EQ(view->properties.at("application.icon_name"), "sonivex");
    EXPECT_EQ(view->properties.at("application.id"), "io.github.sonivex.sonivex");
    EXPECT_EQ(view->properties.count("media.role"), 0u) << "a role's remembered volume is shared by every program";
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
    EXPECT_FALSE(testing::sinkInputIndex(be, h).has_value());
}

// The volume held is the stream's own, from its first frame and when it
// changes while the stream is open (that the sink's stays as it was is
// server_test.cpp's, on each server).
TEST_F(PulseBackend, VolumeIsTheStreamsOwnBeforeAndWhileOpen)
{
    const std::string server = testing::testServerAddress();
    PulseWaveBackend be;
    constexpr std::uint32_t BEFORE_OPEN = 0x40008000;
    ASSERT_EQ(be.setVolume(0, BEFORE_OPEN), MMSYSERR_NOERROR);
    QueueWindow win;
    const HWAVEOUT h = openMapper(be, win);
    const std::uint32_t index = *testing::sinkInputIndex(be, h);
    auto view = sinkInputView(server, index);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->leftVolume, streamVolume(BEFORE_OPEN).values[0]);
    EXPECT_EQ(view->rightVolume, streamVolume(BEFORE_OPEN).values[1]);
    EXPECT_FALSE(view->muted);

    constexpr std::uint32_t WHILE_OPEN = 0xFFFF0000;
    ASSERT_EQ(be.setVolume(0, WHILE_OPEN), MMSYSERR_NOERROR);
    EXPECT_TRUE(eventually(
        [&] {
            view = sinkInputView(server, index);
            return view && view->leftVolume == PA_VOLUME_MUTED && view->rightVolume == PA_VOLUME_NORM;
        },
        ANSWER));
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
}

// A server killed mid-stream: nothing hangs, what was queued comes back, the
// handle can still be reset and closed, and once a server is back the next
// open plays.
TEST_F(PulseBackend, LostServerHandsBackTheQueueAndANewOpenPlaysOnceItIsBack)
{
    if (!privateServerInstallable())
        GTEST_SKIP() << "no pulseaudio program here for a server of the test's own";
    PrivateServer server;
    ASSERT_TRUE(server.start());
    PulseWaveBackend be({.server = server.address()});
    QueueWindow win;
    Buffers b;
    const HWAVEOUT h = openMapper(be, win);
    startBoth(be, h, b);
    for (int n = 0; n < 3; ++n) {
        const auto m = win.waitPop(ANSWER);
        ASSERT_TRUE(m && m->msg == MM_WOM_DONE);
        be.write(h, b.fill(b.indexOf(m->lParam)), HDR_SIZE);
    }

    server.kill();
    MMRESULT lastWrite = MMSYSERR_NOERROR;
    while (testing::queuedCount(be, h) > 0 || win.size() > 0) {
        const auto m = win.waitPop(ANSWER);
        ASSERT_TRUE(m.has_value()) << "queued buffers never came back from the lost server";
        ASSERT_EQ(m->msg, MM_WOM_DONE);
        lastWrite = be.write(h, b.fill(b.indexOf(m->lParam)), HDR_SIZE);
    }
    EXPECT_EQ(lastWrite, MMSYSERR_NODRIVER);
    EXPECT_EQ(be.reset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
    const auto close = win.waitPop(ANSWER);
    EXPECT_TRUE(close && close->msg == MM_WOM_CLOSE);
    EXPECT_EQ(be.getNumDevs(), 0u);

    ASSERT_TRUE(server.start());
    EXPECT_EQ(be.getNumDevs(), 1u);
    const HWAVEOUT again = openMapper(be, win);
    EXPECT_NE(again, h);
    ASSERT_EQ(be.write(again, b.fill(0), HDR_SIZE), MMSYSERR_NOERROR);
    const auto m = win.waitPop(ANSWER);
    EXPECT_TRUE(m && m->msg == MM_WOM_DONE && m->wParam == again);
    EXPECT_EQ(be.close(again), MMSYSERR_NOERROR);
}

} // namespace
} // namespace sonivex::audio
