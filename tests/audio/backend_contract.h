// The wave-output contract, one suite for every backend: notifications and
// their order, header states, refused arguments and handles, the order of the
// checks, volume. Each backend's test binary includes this once and
// instantiates the suite with its ContractBackend: whether it can run here,
// and how to make its ContractHarness.
#pragma once

#include "message_queue.h"
#include "patterned_buffer.h"

#include "audio/wave.h"
#include "audio/wave_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t BUFFER_FRAMES = 4096;
constexpr std::size_t BUFFER_SIZE = BUFFER_FRAMES * PLAYABLE_FRAME_BYTES;
constexpr std::uint32_t HDR_SIZE = sizeof(WaveHdr);
constexpr std::uint32_t FULL_VOLUME = 0xFFFFFFFFu;
constexpr std::uint32_t NO_SUCH_DEVICE = 1000;

// A header with its own buffer, one buffer long unless told otherwise.
struct Buffer : testing::PatternedBuffer {
    explicit Buffer(std::uint8_t seed, std::size_t bytes = BUFFER_SIZE) : PatternedBuffer(seed, bytes) {}
};
using testing::addr;

// What the suite needs of a backend beside the wave layer's calls: how its
// notifications are waited for and how many headers it holds.
class ContractHarness {
public:
    virtual ~ContractHarness() = default;
    virtual WaveBackend& backend() = 0;
    // The same kind of backend with no device to play to.
    virtual std::unique_ptr<WaveBackend> withoutDevice() = 0;
    // The next notification, waited for as this backend needs.
    virtual std::optional<Message> next() = 0;
    // Whether nothing more is posted.
    virtual bool quiet() = 0;
    virtual std::size_t queued(HWAVEOUT h) = 0;

    QueueWindow window;
};

// A backend the suite runs on; `name` ends each test's name.
struct ContractBackend {
    const char* name;
    bool (*available)();
    std::unique_ptr<ContractHarness> (*make)();
};

inline std::string contractBackendName(const ::testing::TestParamInfo<ContractBackend>& info)
{
    return info.param.name;
}

class BackendContract : public ::testing::TestWithParam<ContractBackend> {
protected:
    void SetUp() override
    {
        if (!GetParam().available())
            GTEST_SKIP() << "the backend's server is not there (run under scripts/test.sh)";
        on = GetParam().make();
    }

    WaveBackend& backend() { return on->backend(); }

    // Opens through the mapper and takes the MM_WOM_OPEN.
    HWAVEOUT open()
    {
        HWAVEOUT h = NULL_HWAVEOUT;
        const WaveFormatEx f = fixedPcmFormat();
        EXPECT_EQ(backend().open(&h, WAVE_MAPPER, &f, &on->window, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        const auto m = on->next();
        EXPECT_TRUE(m && m->msg == MM_WOM_OPEN && m->wParam == h) << "no MM_WOM_OPEN for the handle";
        return h;
    }

    void prepareAndWrite(HWAVEOUT h, std::initializer_list<Buffer*> buffers)
    {
        for (Buffer* b : buffers)
            EXPECT_EQ(backend().prepareHeader(h, &b->hdr, HDR_SIZE), MMSYSERR_NOERROR);
        for (Buffer* b : buffers)
            EXPECT_EQ(backend().write(h, &b->hdr, HDR_SIZE), MMSYSERR_NOERROR);
    }

    // The next notification, which must be MM_WOM_DONE of handle h; the header it carries.
    std::uintptr_t nextDone(HWAVEOUT h)
    {
        const auto m = on->next();
        EXPECT_TRUE(m.has_value()) << "no buffer came back";
        if (!m)
            return 0;
        EXPECT_EQ(m->msg, MM_WOM_DONE);
        EXPECT_EQ(m->wParam, h);
        return m->lParam;
    }

    std::unique_ptr<ContractHarness> on;
    Buffer a{1}, b{2}, c{3};
};

// Two buffers circulate as the stream keeps them: each comes back in write
// order, marked done, and goes out again; what is queued can be neither
// closed, unprepared nor written again; a reset hands back the rest, and the
// close is the handle's last notification.
TEST_P(BackendContract, BuffersComeBackInWriteOrderUntilAResetAndTheCloseComesLast)
{
    WaveBackend& be = this->backend();
    Buffer* both[] = {&this->a, &this->b};
    const HWAVEOUT h = this->open();
    ASSERT_NE(h, NULL_HWAVEOUT);
    this->prepareAndWrite(h, {both[0], both[1]});
    // The last one written: a server may already have taken the first (a
    // header goes back once its data is with the server).
    EXPECT_EQ(both[1]->hdr.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(be.close(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(be.unprepareHeader(h, &both[1]->hdr, HDR_SIZE), WAVERR_STILLPLAYING);
    EXPECT_EQ(be.write(h, &both[1]->hdr, HDR_SIZE), WAVERR_STILLPLAYING);

    for (std::size_t n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        Buffer& expected = *both[n % 2];
        ASSERT_EQ(this->nextDone(h), addr(expected.hdr)) << "handed back out of write order";
        EXPECT_EQ(expected.hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
        EXPECT_LE(this->on->queued(h), 1u) << "never more than the two written";
        ASSERT_EQ(be.write(h, &expected.hdr, HDR_SIZE), MMSYSERR_NOERROR);
    }

    const std::uintptr_t done = this->nextDone(h);
    EXPECT_EQ(be.reset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(be.reset(h), MMSYSERR_NOERROR) << "a reset with nothing queued is harmless";
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
    const auto rest = this->on->window.takeAll();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].msg, MM_WOM_DONE);
    EXPECT_NE(rest[0].lParam, done) << "the reset hands back the other buffer";
    for (Buffer* buf : both)
        EXPECT_EQ(buf->hdr.dwFlags, WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(rest[1].msg, MM_WOM_CLOSE);
    EXPECT_EQ(rest[1].wParam, h);
    EXPECT_TRUE(this->on->quiet()) << "nothing after MM_WOM_CLOSE";
}

// Every call with a handle that is closed, or was never given out, is
// refused with MMSYSERR_INVALHANDLE and leaves headers and window alone.
TEST_P(BackendContract, CallsWithAClosedOrUnknownHandleAreRefusedWithoutEffect)
{
    WaveBackend& be = this->backend();
    Buffer &a = this->a, &b = this->b, &c = this->c;
    const HWAVEOUT closed = this->open();
    this->prepareAndWrite(closed, {&a});
    this->nextDone(closed);
    ASSERT_EQ(be.close(closed), MMSYSERR_NOERROR);
    const auto closing = this->on->next();
    ASSERT_TRUE(closing && closing->msg == MM_WOM_CLOSE);
    const HWAVEOUT live = this->open();
    be.prepareHeader(live, &b.hdr, HDR_SIZE);
    c.hdr.dwFlags = 0;

    using Call = std::function<MMRESULT(HWAVEOUT)>;
    const std::vector<std::pair<const char*, Call>> calls{
        {"prepare", [&](HWAVEOUT h) { return be.prepareHeader(h, &c.hdr, HDR_SIZE); }},
        {"unprepare", [&](HWAVEOUT h) { return be.unprepareHeader(h, &a.hdr, HDR_SIZE); }},
        {"write", [&](HWAVEOUT h) { return be.write(h, &a.hdr, HDR_SIZE); }},
        {"write another's", [&](HWAVEOUT h) { return be.write(h, &b.hdr, HDR_SIZE); }},
        {"reset", [&](HWAVEOUT h) { return be.reset(h); }},
        {"close", [&](HWAVEOUT h) { return be.close(h); }},
    };
    for (HWAVEOUT h : {closed, NULL_HWAVEOUT, live + 1, HWAVEOUT{0xFFFFFFFF}}) {
        for (const auto& [name, call] : calls) {
            SCOPED_TRACE(::testing::Message() << name << " with handle " << h);
            const auto flagsBefore = std::array{a.hdr.dwFlags, b.hdr.dwFlags, c.hdr.dwFlags};
            EXPECT_EQ(call(h), MMSYSERR_INVALHANDLE);
            EXPECT_EQ((std::array{a.hdr.dwFlags, b.hdr.dwFlags, c.hdr.dwFlags}), flagsBefore);
            EXPECT_EQ(this->on->window.size(), 0u);
            EXPECT_EQ(this->on->queued(live), 0u);
        }
    }
    EXPECT_EQ(be.close(live), MMSYSERR_NOERROR) << "the open handle is untouched";
    const auto m = this->on->next();
    EXPECT_TRUE(m && m->msg == MM_WOM_CLOSE && m->wParam == live);
    EXPECT_TRUE(this->on->quiet());
}

TEST_P(BackendContract, HandlesAreNeverReused)
{
    std::vector<HWAVEOUT> seen;
    for (int i = 0; i < 5; ++i) {
        const HWAVEOUT h = this->open();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), h), 0);
        seen.push_back(h);
        EXPECT_EQ(this->backend().close(h), MMSYSERR_NOERROR);
        this->on->next();
    }
    for (HWAVEOUT h : seen)
        EXPECT_EQ(this->backend().reset(h), MMSYSERR_INVALHANDLE);
}

// A header goes prepared, queued, done and unprepared, each step only from
// the one before; a header the device cannot take is refused as it stands.
TEST_P(BackendContract, HeaderStatesAreEnforced)
{
    WaveBackend& be = this->backend();
    WaveHdr& a = this->a.hdr;
    const HWAVEOUT h = this->open();
    EXPECT_EQ(be.write(h, &a, HDR_SIZE), WAVERR_UNPREPARED);
    EXPECT_EQ(be.prepareHeader(h, &a, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(a.dwFlags, WHDR_PREPARED);

    Buffer partial{4, BUFFER_SIZE - 1};
    Buffer noData{5};
    noData.hdr.lpData = nullptr;
    ASSERT_EQ(be.prepareHeader(h, &partial.hdr, HDR_SIZE), MMSYSERR_NOERROR);
    struct Refused {
        const char* name;
        std::function<MMRESULT()> call;
        MMRESULT expected;
    };
    const Refused refused[] = {
        {"prepare with a short size", [&] { return be.prepareHeader(h, &a, HDR_SIZE - 1); }, MMSYSERR_INVALPARAM},
        {"prepare no header", [&] { return be.prepareHeader(h, nullptr, HDR_SIZE); }, MMSYSERR_INVALPARAM},
        {"prepare without data", [&] { return be.prepareHeader(h, &noData.hdr, HDR_SIZE); }, MMSYSERR_INVALPARAM},
        {"write with a short size", [&] { return be.write(h, &a, HDR_SIZE - 1); }, MMSYSERR_INVALPARAM},
        {"write no header", [&] { return be.write(h, nullptr, HDR_SIZE); }, MMSYSERR_INVALPARAM},
        {"write part of a frame", [&] { return be.write(h, &partial.hdr, HDR_SIZE); }, MMSYSERR_INVALPARAM},
        {"unprepare with a short size", [&] { return be.unprepareHeader(h, &a, HDR_SIZE - 1); }, MMSYSERR_INVALPARAM},
        {"unprepare no header", [&] { return be.unprepareHeader(h, nullptr, HDR_SIZE); }, MMSYSERR_INVALPARAM},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(r.call(), r.expected) << r.name;
        EXPECT_EQ(a.dwFlags, WHDR_PREPARED) << r.name;
    }
    EXPECT_EQ(partial.hdr.dwFlags, WHDR_PREPARED) << "a refused write queues nothing";
    EXPECT_EQ(noData.hdr.dwFlags, 0u);

    EXPECT_EQ(be.write(h, &a, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(a.dwFlags, WHDR_PREPARED | WHDR_INQUEUE);
    EXPECT_EQ(be.write(h, &a, HDR_SIZE), WAVERR_STILLPLAYING) << "queued twice";
    EXPECT_EQ(be.unprepareHeader(h, &a, HDR_SIZE), WAVERR_STILLPLAYING);
    EXPECT_EQ(this->on->queued(h), 1u);

    EXPECT_EQ(this->nextDone(h), addr(a));
    EXPECT_EQ(be.unprepareHeader(h, &a, HDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(a.dwFlags, WHDR_DONE);
    EXPECT_EQ(be.write(h, &a, HDR_SIZE), WAVERR_UNPREPARED) << "unprepared again";
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
}

// What an open refuses, it refuses before anything else: no handle, no
// notification. The formats are those every backend plays (isPlayableFormat).
TEST_P(BackendContract, OpenRefusesBadArgumentsAndPostsNothing)
{
    QueueWindow& win = this->on->window;
    const WaveFormatEx pcm = fixedPcmFormat();
    WaveFormatEx notPcm = pcm;
    notPcm.wFormatTag = 2;
    const WaveFormatEx eightBit = pcmFormat(44'100, 8, 2);
    const WaveFormatEx mono = pcmFormat(44'100, 16, 1);
    HWAVEOUT h = NULL_HWAVEOUT;
    struct Case {
        const char* name;
        HWAVEOUT* handle;
        std::uint32_t device;
        const WaveFormatEx* format;
        CallbackWindow* window;
        std::uint32_t flags;
        MMRESULT expected;
    };
    const Case cases[] = {
        {"no handle slot", nullptr, WAVE_MAPPER, &pcm, &win, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"no format", &h, WAVE_MAPPER, nullptr, &win, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"no window", &h, WAVE_MAPPER, &pcm, nullptr, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"no window callback", &h, WAVE_MAPPER, &pcm, &win, 0, MMSYSERR_INVALPARAM},
        {"unknown device", &h, NO_SUCH_DEVICE, &pcm, &win, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
        {"bad arguments before an unknown device", &h, NO_SUCH_DEVICE, nullptr, &win, CALLBACK_WINDOW,
         MMSYSERR_INVALPARAM},
        {"not PCM", &h, WAVE_MAPPER, &notPcm, &win, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"8-bit", &h, WAVE_MAPPER, &eightBit, &win, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"mono", &h, WAVE_MAPPER, &mono, &win, CALLBACK_WINDOW, WAVERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(this->backend().open(c.handle, c.device, c.format, c.window, 0, c.flags), c.expected) << c.name;
        EXPECT_EQ(h, NULL_HWAVEOUT) << c.name;
    }
    EXPECT_TRUE(this->on->quiet());

    ASSERT_EQ(this->backend().open(&h, 0, &pcm, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR) << "device 0 directly";
    const auto m = this->on->next();
    EXPECT_TRUE(m && m->msg == MM_WOM_OPEN && m->wParam == h);
    EXPECT_EQ(this->backend().close(h), MMSYSERR_NOERROR);
}

// With no device the count is 0 and an open fails with MMSYSERR_NODRIVER,
// but only once its arguments have passed.
TEST_P(BackendContract, WithoutADeviceTheCountIsZeroAndOpenChecksItsArgumentsFirst)
{
    const std::unique_ptr<WaveBackend> none = this->on->withoutDevice();
    QueueWindow win;
    const WaveFormatEx pcm = fixedPcmFormat();
    const WaveFormatEx mono = pcmFormat(44'100, 16, 1);
    HWAVEOUT h = NULL_HWAVEOUT;
    EXPECT_EQ(none->getNumDevs(), 0u);
    EXPECT_EQ(none->open(&h, WAVE_MAPPER, &pcm, &win, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(none->open(&h, WAVE_MAPPER, &mono, &win, 0, CALLBACK_WINDOW), WAVERR_BADFORMAT);
    EXPECT_EQ(none->open(&h, WAVE_MAPPER, &pcm, &win, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
    EXPECT_EQ(h, NULL_HWAVEOUT);
    EXPECT_EQ(win.size(), 0u);
    // The level is held for a device that comes later (a server that starts
    // after the program), which must not play at anything else.
    std::uint32_t v = 0;
    EXPECT_EQ(none->setVolume(0, 0x11991199u), MMSYSERR_NOERROR);
    ASSERT_EQ(none->getVolume(0, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x11991199u);
}

TEST_P(BackendContract, VolumeOfDeviceZeroStartsFullAndHoldsAnyValue)
{
    WaveBackend& be = this->backend();
    std::uint32_t v = 0;
    ASSERT_EQ(be.getVolume(0, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, FULL_VOLUME);
    for (std::uint32_t set : {0u, 0xAFFFAFFFu, 0x0001FFFEu, 0xFFFF0000u}) {
        EXPECT_EQ(be.setVolume(0, set), MMSYSERR_NOERROR);
        ASSERT_EQ(be.getVolume(0, &v), MMSYSERR_NOERROR);
        EXPECT_EQ(v, set);
    }
    EXPECT_EQ(be.getVolume(0, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(be.setVolume(NO_SUCH_DEVICE, 0x1234), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(be.getVolume(NO_SUCH_DEVICE, &v), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(v, 0xFFFF0000u) << "a refused read leaves the value alone";
}

} // namespace
} // namespace sonivex::audio
