// The PulseAudio backend against the run's test server, PulseAudio or
// PipeWire's pulse server (tests/servers/with-test-server.sh): the level heard from
// the first frame, other programs' remembered volumes, the report of the
// output path, a stream moved to another device and a stream the server
// ends. Recorded from the sinks' monitors.
#include "fed_stream.h"
#include "frame_check.h"
#include "heard_level.h"
#include "server_waits.h"
#include "message_queue.h"
#include "monitor_recorder.h"
#include "test_server.h"

#include "backend_inspector.h"
#include "audio/pulse/backend.h"
#include "audio/pulse/mapping.h"
#include "audio/wave_contract.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iostream>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Counting;
using synth::Frame;
using testing::Player;
using testing::Signal;
using testing::MonitorRecorder;
using testing::sinkInputView;

constexpr std::size_t FRAMES = testing::FED_FRAMES;
using testing::ANSWER;
// How long after the server removed a killed stream the backend may take
// to refuse writes: the news travels one socket; generous for a loaded machine.
constexpr auto ENDED_WITHIN = 5s;
// How long the session manager may take to relink a moved stream, or to
// remember a volume.
constexpr auto MOVED_WITHIN = 5s;
constexpr auto REMEMBERED_WITHIN = 10s;
constexpr std::uint32_t RATE_HZ = 44'100;
// The bar's start: position 0, 45,055 of 65,535 on both channels.
constexpr std::uint32_t BAR_START_VOLUME = 0xAFFFAFFF;
constexpr std::uint32_t CHANNEL_FULL = 0xFFFF;
constexpr double TONE_HZ = 1050.0;
constexpr double TONE_AMPLITUDE = 16'384.0;
constexpr double TONE_RMS = TONE_AMPLITUDE / std::numbers::sqrt2;
using testing::FIRST_HEARD_FRAMES;
using testing::LEVEL_TOLERANCE_DB;
using testing::GRAPH_CYCLE_FRAMES;

bool onPipeWire()
{
    return testing::testServerIsPipeWire();
}

std::uint32_t graphRateHz()
{
    const char* rate = std::getenv("SONIVEX_TEST_GRAPH_RATE");
    return rate != nullptr ? static_cast<std::uint32_t>(std::strtoul(rate, nullptr, 10)) : RATE_HZ;
}

// The rate the test sink's node runs at; 0 if it has none.
std::uint32_t pipeWireSinkRateHz()
{
    return testing::pipeWireNodeRateHz(std::string(testing::TEST_SINK));
}

double toDb(double ratio)
{
    return 20.0 * std::log10(ratio);
}

struct Tone : Signal {
    Frame frame(std::uint64_t k) const override
    {
        const double v = TONE_AMPLITUDE * std::sin(2.0 * std::numbers::pi * TONE_HZ * k / RATE_HZ);
        const auto s = static_cast<std::int16_t>(std::lround(v));
        return {s, s};
    }
};

void expectHeardExactly(const testing::FrameCheck& c, std::uint32_t underruns)
{
    EXPECT_EQ(testing::whyNotHeardExactly(c, underruns, onPipeWire()), "");
}

// Sink inputs whose property `key` is `value`.
std::vector<std::uint32_t> sinkInputsWith(const std::string& server, const std::string& key, const std::string& value)
{
    std::vector<std::uint32_t> found;
    std::istringstream list(testing::pactl(server, "list short sink-inputs"));
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        const auto index = static_cast<std::uint32_t>(std::stoul(line));
        const auto view = sinkInputView(server, index);
        if (view && view->properties.count(key) && view->properties.at(key) == value)
            found.push_back(index);
    }
    return found;
}

// This program's sink inputs on the server.
std::vector<std::uint32_t> ourSinkInputs(const std::string& server)
{
    return sinkInputsWith(server, PA_PROP_APPLICATION_ID, std::string(PULSE_APPLICATION_ID));
}

// Another music player: pacat playing silence, known by its application
// name, that the server remembers a volume for (by its media role).
// Who a player is to the server, which remembers volumes by it: its
// application name and further stream properties.
struct PlayerIdentity {
    std::string name;
    std::vector<std::string> properties;
};

PlayerIdentity musicPlayer(const std::string& name)
{
    return {name, {"media.role=music"}};
}

// An earlier run of this program as the server knows it: our application's
// name and id, no role; the server keys what it remembers for it as for our
// stream.
PlayerIdentity earlierSonivex()
{
    return {std::string(PULSE_CLIENT_NAME), {"application.id=" + std::string(PULSE_APPLICATION_ID)}};
}

std::vector<std::string> pacatPlaying(const std::string& server, const PlayerIdentity& who)
{
    std::vector<std::string> argv{"pacat", "-s", server, "--property=application.name=" + who.name,
                                  "--client-name=" + who.name};
    for (const auto& p : who.properties)
        argv.push_back("--property=" + p);
    argv.push_back("/dev/zero");
    return argv;
}

class OtherMusicApp {
public:
    OtherMusicApp(const std::string& server, const PlayerIdentity& who)
        : server_(server), name_(who.name),
          process_(pacatPlaying(server, who), {},
                   std::filesystem::path(std::getenv("SONIVEX_TEST_SERVER_DIR")) / (who.name + ".out"))
    {
        eventually([&] { return index().has_value(); }, ANSWER);
    }
    std::optional<std::uint32_t> index() const
    {
        const auto found = sinkInputsWith(server_, "application.name", name_);
        if (found.empty())
            return std::nullopt;
        return found.front();
    }
    std::optional<std::uint32_t> volume() const
    {
        const auto i = index();
        if (!i)
            return std::nullopt;
        const auto view = sinkInputView(server_, *i);
        return view ? std::optional(view->leftVolume) : std::nullopt;
    }

private:
    std::string server_;
    std::string name_;
    testing::ChildProcess process_;
};

// Waits until the server gives a new stream of the player `who` the volume
// `volume`: it has remembered it.
bool remembered(const std::string& server, const PlayerIdentity& who, std::uint32_t volume)
{
    return eventually(
        [&] {
            const OtherMusicApp probe(server, who);
            return probe.volume() == volume;
        },
        REMEMBERED_WITHIN);
}

// Loads a module into the run's server for as long as the object lives.
class LoadedModule {
public:
    LoadedModule(std::string server, const std::string& args) : server_(std::move(server))
    {
        const std::string out = testing::pactl(server_, "load-module " + args);
        if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0])))
            index_ = std::stoul(out);
    }
    ~LoadedModule()
    {
        if (index_)
            testing::pactl(server_, "unload-module " + std::to_string(*index_));
    }
    bool loaded() const { return index_.has_value(); }

private:
    std::string server_;
    std::optional<unsigned long> index_;
};

class OnTestServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::testServerAvailable())
            GTEST_SKIP() << "no test server (run under scripts/test.sh)";
        server_ = testing::testServerAddress();
    }
    // PipeWire's session manager remembers stream volumes out of the box;
    // PulseAudio's test server needs its module for it.
    std::optional<LoadedModule> rememberVolumes()
    {
        if (onPipeWire())
            return std::nullopt;
        return std::optional<LoadedModule>(std::in_place, server_, "module-stream-restore");
    }
    // The player `who`, set to 30 % (and muted, if asked) and gone;
    // `leftAt` is the volume it was left at, once the server gives it to
    // that player's next stream.
    void leaveOtherAppAt30(const PlayerIdentity& who, std::uint32_t& leftAt, bool muted = false)
    {
        {
            OtherMusicApp other(server_, who);
            ASSERT_TRUE(other.index().has_value());
            const std::string index = std::to_string(*other.index());
            testing::pactl(server_, "set-sink-input-volume " + index + " 30%");
            if (muted)
                testing::pactl(server_, "set-sink-input-mute " + index + " 1");
            ASSERT_TRUE(eventually([&] { return other.volume() < PA_VOLUME_NORM / 2; }, ANSWER));
            leftAt = *other.volume();
        }
        ASSERT_TRUE(remembered(server_, who, leftAt));
    }
    static std::string uniqueName(const char* what)
    {
        static int n = 0;
        return std::string(what) + "-" + std::to_string(getpid()) + "-" + std::to_string(++n);
    }

    std::string server_;
};

// The level heard from the first frame is the bar's, whatever the server
// would restore for a new stream: nothing, what another music player was
// left at, or what this program's own earlier stream was left at, muted.
TEST_F(OnTestServer, LevelIsTheBarsFromTheFirstFrameHeardWhateverTheServerRemembers)
{
    const auto restore = rememberVolumes();
    enum class Left { Nothing, AnotherPlayerAt30, OurOwnAt30Muted };
    for (const Left left : {Left::Nothing, Left::AnotherPlayerAt30, Left::OurOwnAt30Muted}) {
        SCOPED_TRACE(left == Left::Nothing             ? "a fresh server"
                     : left == Left::AnotherPlayerAt30 ? "another music app left at 30 %"
                                                       : "an earlier run of ours left at 30 %, muted");
        std::uint32_t leftAt = 0;
        if (left == Left::AnotherPlayerAt30) {
            ASSERT_NO_FATAL_FAILURE(leaveOtherAppAt30(musicPlayer(uniqueName("other-player")), leftAt));
        }
        if (left == Left::OurOwnAt30Muted) {
            ASSERT_NO_FATAL_FAILURE(leaveOtherAppAt30(earlierSonivex(), leftAt, true));
        }
        MonitorRecorder recorder(server_, std::string(testing::TEST_SINK_MONITOR));
        ASSERT_TRUE(recorder.start());
        PulseWaveBackend be;
        ASSERT_EQ(be.setVolume(0, BAR_START_VOLUME), MMSYSERR_NOERROR);
        const Tone tone;
        {
            Player player(be, tone);
            EXPECT_TRUE(player.play(8));
        }
        EXPECT_TRUE(recorder.waitForQuietAfterSound());
        recorder.stop();
        const auto level = testing::firstHeardLevelDb(recorder.frames(), FIRST_HEARD_FRAMES, TONE_RMS);
        ASSERT_TRUE(level.has_value()) << "nothing heard";
        const double bar = toDb(double(BAR_START_VOLUME & CHANNEL_FULL) / CHANNEL_FULL);
        EXPECT_NEAR(*level, bar, LEVEL_TOLERANCE_DB);
        std::cout << "[ level    ] first 100 ms heard " << *level << " dB, the bar " << bar << " dB, error "
                  << *level - bar << " dB\n";
    }
}

// What the listener sets here lands on no other program: the volume another
// music player was left at, and the sink's, are as they were after the
// program played at another level and quit.
TEST_F(OnTestServer, OtherAppsRememberedVolumeAndTheSinksStayAsTheyWere)
{
    const auto restore = rememberVolumes();
    const std::string name = uniqueName("other-player");
    std::uint32_t leftAt = 0;
    ASSERT_NO_FATAL_FAILURE(leaveOtherAppAt30(musicPlayer(name), leftAt));
    const auto sinkBefore = testing::sinkVolume(server_, std::string(testing::TEST_SINK));
    {
        PulseWaveBackend be;
        ASSERT_EQ(be.setVolume(0, BAR_START_VOLUME), MMSYSERR_NOERROR);
        const Tone tone;
        Player player(be, tone);
        EXPECT_TRUE(player.play(4));
        constexpr std::uint32_t MOVED_BAR = 0x19991999; // about -20 dB
        ASSERT_EQ(be.setVolume(0, MOVED_BAR), MMSYSERR_NOERROR);
        EXPECT_TRUE(player.play(4));
        // A server that stores a volume where it should not does so as it
        // takes the change: once it shows the moved bar on our stream.
        const auto index = testing::sinkInputIndex(be, player.handle());
        ASSERT_TRUE(index.has_value());
        const std::uint32_t moved = streamVolume(MOVED_BAR).values[0];
        EXPECT_TRUE(eventually([&] { auto v = sinkInputView(server_, *index); return v && v->leftVolume == moved; },
                               ANSWER));
    }
    OtherMusicApp again(server_, musicPlayer(name));
    ASSERT_TRUE(again.index().has_value());
    EXPECT_EQ(again.volume(), leftAt) << "the other app's remembered volume changed";
    EXPECT_EQ(testing::sinkVolume(server_, std::string(testing::TEST_SINK)), sinkBefore);
    std::cout << "[ restore  ] other app left at " << leftAt << ", after our quit " << again.volume().value_or(0)
              << " (PA_VOLUME_NORM " << PA_VOLUME_NORM << ")\n";
}

// The report says where the samples go and whether they arrive unchanged:
// at a graph of the stream's rate nothing converts; at another rate the
// server resamples, which the device's rate or the server's reads show.
TEST_F(OnTestServer, OutputPathTellsWhetherTheServerConverts)
{
    PulseWaveBackend be;
    OutputPath idle;
    // The report tells what the server has said, and never asks: nothing
    // before the backend has connected (the program counts devices first).
    EXPECT_EQ(be.getOutputPath(NULL_HWAVEOUT, &idle), MMSYSERR_NODRIVER);
    ASSERT_GT(be.getNumDevs(), 0u);
    ASSERT_EQ(be.getOutputPath(NULL_HWAVEOUT, &idle), MMSYSERR_NOERROR);
    EXPECT_FALSE(idle.playing);
    EXPECT_EQ(idle.onPipeWire, onPipeWire()) << idle.server;
    EXPECT_FALSE(idle.device.empty());
    EXPECT_FALSE(idle.standIn);
    EXPECT_TRUE(idle.deviceVolumeFull);
    EXPECT_EQ(idle.deviceVolumePercent, 100u);
    EXPECT_FALSE(idle.deviceMuted);
    EXPECT_EQ(be.getOutputPath(NULL_HWAVEOUT, nullptr), MMSYSERR_INVALPARAM);

    const Tone tone;
    Player player(be, tone);
    ASSERT_TRUE(player.play(8));
    OutputPath playing;
    ASSERT_EQ(be.getOutputPath(player.handle(), &playing), MMSYSERR_NOERROR);
    const bool converts = graphRateHz() != RATE_HZ;
    // On PipeWire the report names the rate the sink itself runs at, which
    // need not be the graph's: 1.4's null sink keeps its own 48 kHz and
    // PipeWire converts in front of it.
    EXPECT_EQ(playing.deviceRateHz, onPipeWire() ? pipeWireSinkRateHz() : graphRateHz());
    EXPECT_TRUE(playing.playing);
    if (onPipeWire())
        EXPECT_EQ(playing.graphRate, converts ? OutputPath::GraphRate::OtherRate : OutputPath::GraphRate::StreamRate)
            << "PipeWire's reads show whether its graph converts";
    else
        EXPECT_EQ(playing.graphRate, OutputPath::GraphRate::NotSeen) << "PulseAudio has no graph";
    EXPECT_EQ(playing.device, idle.device);
    EXPECT_EQ(playing.underruns, 0u);
    std::cout << "[ path     ] " << playing.server << ": \"" << playing.device << "\" " << playing.deviceRateHz
              << " Hz " << playing.deviceFormat << ", graph rate " << static_cast<int>(playing.graphRate)
              << ", resample method \"" << playing.resampleMethod << "\"";
    if (const auto granted = testing::grantedBufferAttr(be, player.handle()))
        std::cout << "; granted tlength " << granted->tlength << " prebuf " << granted->prebuf << " minreq "
                  << granted->minreq;
    std::cout << "\n";

    // Starved: the server runs out of data, and the report counts it.
    EXPECT_TRUE(eventually([&] { return player.window().size() >= 2; }, ANSWER));
    EXPECT_TRUE(eventually(
        [&] {
            OutputPath p;
            return be.getOutputPath(player.handle(), &p) == MMSYSERR_NOERROR && p.underruns >= 1;
        },
        ANSWER));
}

// A sink that declares the stream's rate while the graph runs at another:
// PipeWire converts twice, and only its reads show it.
TEST_F(OnTestServer, OutputPathSeesAGraphConvertingBehindASinkOfTheStreamsRate)
{
    if (!onPipeWire() || graphRateHz() == RATE_HZ)
        GTEST_SKIP() << "a PipeWire graph at another rate than the stream's";
    const std::string sink = uniqueName("fixed441");
    LoadedModule fixed(server_, "module-null-sink sink_name=" + sink + " rate=" + std::to_string(RATE_HZ) +
                                    " sink_properties=device.description=" + sink);
    ASSERT_TRUE(fixed.loaded());
    PulseWaveBackend be;
    const Tone tone;
    Player player(be, tone);
    const auto index = testing::sinkInputIndex(be, player.handle());
    ASSERT_TRUE(index.has_value());
    // The session manager may link a new stream to the default sink after
    // a move as early as this; moved again until it stays.
    OutputPath path;
    ASSERT_TRUE(eventually(
        [&] {
            testing::pactl(server_, "move-sink-input " + std::to_string(*index) + " " + sink);
            return player.play(2) && be.getOutputPath(player.handle(), &path) == MMSYSERR_NOERROR &&
                   path.device == sink;
        },
        ANSWER));
    ASSERT_TRUE(player.play(12));
    ASSERT_EQ(be.getOutputPath(player.handle(), &path), MMSYSERR_NOERROR);
    ASSERT_EQ(path.device, sink);
    EXPECT_EQ(path.deviceRateHz, RATE_HZ) << "the sink declares the stream's rate";
    EXPECT_EQ(path.graphRate, OutputPath::GraphRate::OtherRate);
}

// Every frame written is heard unchanged where the graph runs at the
// stream's rate, but for PipeWire's graph dropouts (expectHeardExactly).
TEST_F(OnTestServer, EveryFrameIsHeardUnchangedAtTheStreamsRate)
{
    if (graphRateHz() != RATE_HZ)
        GTEST_SKIP() << "a graph that converts changes every frame";
    MonitorRecorder recorder(server_, std::string(testing::TEST_SINK_MONITOR));
    ASSERT_TRUE(recorder.start());
    PulseWaveBackend be;
    const Counting counting;
    constexpr std::size_t PLAYED = 48; // 4.5 s
    OutputPath path;
    {
        Player player(be, counting);
        ASSERT_TRUE(player.play(PLAYED));
        ASSERT_EQ(be.getOutputPath(player.handle(), &path), MMSYSERR_NOERROR);
        // Fed no more, the stream plays what is queued and runs dry.
        EXPECT_TRUE(recorder.waitForQuietAfterSound());
    }
    recorder.stop();
    std::vector<Frame> sent;
    for (std::uint64_t k = 0; k < (2 + PLAYED) * FRAMES; ++k)
        sent.push_back(counting.frame(k));
    const auto c = testing::checkFrames(recorder.frames(), sent);
    expectHeardExactly(c, path.underruns);
    EXPECT_GE(c.writtenReached, PLAYED * FRAMES) << "the recording ends early";
    std::cout << "[ frames   ] " << c.compared << " frames heard exactly; graph dropouts " << c.gaps << " ("
              << c.silentFrames << " silent frames, " << c.lostFrames << " skipped), our underruns "
              << path.underruns << "\n";
}

// How many frames the server may leave out when it moves a stream.
// PulseAudio drops the new sink's latency from the moved stream to keep its
// timing, and a sink that cannot rewind (the test's null sinks) does not
// take it back; it can drop no more than the stream holds. PipeWire leaves
// nothing out.
// What the server itself may drop at a move: PulseAudio the new sink's
// latency, PipeWire one graph cycle while it relinks (it drops cycles for
// every client alike; seen once in five moves on a two-core machine).
std::uint64_t serverDropsAtMove(const pa_buffer_attr& granted)
{
    return onPipeWire() ? GRAPH_CYCLE_FRAMES : granted.tlength / PLAYABLE_FRAME_BYTES;
}

// Moved to another device while it plays, the stream goes on where it was,
// at the volume held, nothing repeated; it skips no more than the server
// itself drops at a move (serverDropsAtMove); the report follows it.
class MovedStream : public OnTestServer {
protected:
    // One move of a playing stream, checked; `stayed` is false when the
    // session manager took the stream back to the first device.
    void playAcrossAMove(bool& stayed);
};

// The session manager may take a stream back to the default device right
// after a move: PipeWire 0.3.65 with WirePlumber 0.4.13 did so about once in
// twenty loaded runs, the stream linked to the second sink and back before
// it played there (cause not found). That is the server's decision, seen in
// the report, not the program's; the move is then tried with a fresh stream.
constexpr int MOVE_ATTEMPTS = 5;

TEST_F(MovedStream, PlaysOnAtTheSameLevelSkippingNoMoreThanTheServerDropsAtAMove)
{
    if (graphRateHz() != RATE_HZ)
        GTEST_SKIP() << "a graph that converts changes every frame";
    for (int attempt = 1; attempt <= MOVE_ATTEMPTS; ++attempt) {
        bool stayed = false;
        playAcrossAMove(stayed);
        if (stayed || HasFailure())
            return;
        std::cout << "[ move     ] the session manager took the stream back (attempt " << attempt << ")\n";
    }
    FAIL() << "the stream never stayed on the device it was moved to";
}

void MovedStream::playAcrossAMove(bool& stayed)
{
    const std::string second = uniqueName("second");
    LoadedModule sink(server_, "module-null-sink sink_name=" + second + " rate=" + std::to_string(graphRateHz()) +
                                   " channels=2 format=s16le norewinds=1 sink_properties=device.description=" + second);
    ASSERT_TRUE(sink.loaded());
    MonitorRecorder before(server_, std::string(testing::TEST_SINK_MONITOR));
    MonitorRecorder after(server_, second + ".monitor");
    ASSERT_TRUE(before.start());
    ASSERT_TRUE(after.start());
    PulseWaveBackend be;
    constexpr std::uint32_t HELD = 0xFFFFFFFF;
    ASSERT_EQ(be.setVolume(0, HELD), MMSYSERR_NOERROR);
    const Counting counting;
    Player player(be, counting);
    ASSERT_TRUE(player.play(6));
    const auto index = testing::sinkInputIndex(be, player.handle());
    ASSERT_TRUE(index.has_value());
    testing::pactl(server_, "move-sink-input " + std::to_string(*index) + " " + second);
    // Keep playing while the server relinks the stream, as a listener's would.
    std::size_t whileMoving = 0;
    const auto movedBy = std::chrono::steady_clock::now() + MOVED_WITHIN;
    for (OutputPath now; std::chrono::steady_clock::now() < movedBy; ++whileMoving) {
        if (be.getOutputPath(player.handle(), &now) == MMSYSERR_NOERROR && now.device.find(second) != std::string::npos)
            break;
        ASSERT_TRUE(player.play(1)) << "write while moving: " << player.lastWrite();
    }
    ASSERT_TRUE(player.play(10)) << "write after the move: " << player.lastWrite();
    OutputPath fed; // before the stream runs dry at the end
    ASSERT_EQ(be.getOutputPath(player.handle(), &fed), MMSYSERR_NOERROR);
    const bool playedOut = after.waitForQuietAfterSound();
    after.stop();
    before.stop();
    OutputPath path;
    ASSERT_EQ(be.getOutputPath(player.handle(), &path), MMSYSERR_NOERROR);
    if (fed.device.find(second) == std::string::npos || path.device.find(second) == std::string::npos)
        return; // taken back
    stayed = true;
    EXPECT_TRUE(playedOut) << "the second device did not play the stream out";

    const auto view = sinkInputView(server_, *index);
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->leftVolume, streamVolume(HELD).values[0]);

    // Where the first device's run of the sequence ends, the second's goes
    // on. A server may leave a stray frame or two on a device as the stream
    // leaves it (PipeWire 0.3.65 was seen to leave one frame of -1 LSB):
    // counted, not taken for the sequence.
    const auto old = before.frames();
    const auto lastOld = std::adjacent_find(old.rbegin(), old.rend(), [](Frame f, Frame prev) {
        return Counting::follows(prev, f);
    });
    ASSERT_NE(lastOld, old.rend()) << "the sequence was not heard before the move";
    const auto strayOnOld = std::count_if(old.rbegin(), lastOld, [](Frame f) { return !testing::silent(f); });
    const auto moved = after.frames();
    const auto firstNew = std::adjacent_find(moved.begin(), moved.end(), Counting::follows);
    ASSERT_NE(firstNew, moved.end()) << "the sequence was not heard after the move";
    const std::uint64_t endedAt = Counting::number(*lastOld);
    const std::uint64_t wentOnAt = Counting::number(*firstNew);
    EXPECT_LE(wentOnAt, endedAt + 1 + serverDropsAtMove(*testing::grantedBufferAttr(be, player.handle())))
        << "frames lost across the move";
    std::vector<Frame> sent;
    const std::uint64_t WRITTEN = (2 + 6 + whileMoving + 10) * FRAMES; // as the player wrote
    for (std::uint64_t k = wentOnAt; k < WRITTEN; ++k)
        sent.push_back(counting.frame(k));
    const auto c = testing::checkFrames(moved, sent);
    expectHeardExactly(c, fed.underruns);
    std::cout << "[ move     ] first device to frame " << endedAt << ", second from " << wentOnAt << " (left out "
              << wentOnAt - std::min(wentOnAt, endedAt + 1) << "), "
              << c.compared << " frames exact after; graph dropouts " << c.gaps << " (" << c.silentFrames
              << " silent frames); stray frames left on the first device " << strayOnOld << "\n";
}

// The server ends the stream while it plays: every queued buffer comes
// back, later writes are refused as a lost device, and the handle can still
// be reset and closed.
TEST_F(OnTestServer, StreamEndedByTheServerHandsBackItsBuffersAndRefusesWrites)
{
    PulseWaveBackend be;
    const Tone tone;
    auto player = std::make_unique<Player>(be, tone);
    ASSERT_TRUE(player->play(3));
    const auto index = testing::sinkInputIndex(be, player->handle());
    ASSERT_TRUE(index.has_value());
    ASSERT_TRUE(testing::killSinkInput(server_, *index)) << "the server did not remove the stream";
    const auto killedAt = std::chrono::steady_clock::now();
    // Kept fed, as the program would, until a write is refused.
    while (player->play(1) && std::chrono::steady_clock::now() - killedAt < ENDED_WITHIN) {
    }
    const auto refusedAfter = std::chrono::steady_clock::now() - killedAt;
    EXPECT_LT(refusedAfter, ENDED_WITHIN) << "writes go on after the stream ended";
    std::cout << "[ killed   ] writes refused "
              << std::chrono::duration_cast<std::chrono::milliseconds>(refusedAfter).count() << " ms after the kill\n";
    EXPECT_EQ(player->lastWrite(), MMSYSERR_NODRIVER);
    EXPECT_TRUE(eventually([&] { return testing::queuedCount(be, player->handle()) == 0; }, ANSWER));
    OutputPath path;
    EXPECT_EQ(be.getOutputPath(player->handle(), &path), MMSYSERR_NODRIVER);
    const HWAVEOUT h = player->handle();
    QueueWindow& win = player->window();
    EXPECT_EQ(be.reset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
    std::optional<Message> last;
    while (const auto m = win.tryPop())
        last = m;
    EXPECT_TRUE(last && last->msg == MM_WOM_CLOSE);
}

// A write hands its header to libpulse's thread and returns without waiting
// for it, so the window never meets that thread on its lock at a refill.
// What is handed over but not yet written comes back with a reset, in write
// order, with nothing of it left in the stream.
TEST_F(OnTestServer, AWriteDoesNotWaitForTheServersThreadAndAResetGivesBackWhatItHadNotWritten)
{
    PulseWaveBackend be;
    QueueWindow win;
    HWAVEOUT h = NULL_HWAVEOUT;
    const WaveFormatEx f = fixedPcmFormat();
    ASSERT_EQ(be.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    const auto opened = win.waitPop(ANSWER);
    ASSERT_TRUE(opened && opened->msg == MM_WOM_OPEN);
    std::vector<std::vector<char>> data(2, std::vector<char>(testing::FED_BYTES, 1));
    std::vector<WaveHdr> hdr(2);
    constexpr std::uint32_t HEADER_SIZE = sizeof(WaveHdr);
    for (std::size_t i = 0; i < hdr.size(); ++i) {
        hdr[i].lpData = data[i].data();
        hdr[i].dwBufferLength = testing::FED_BYTES;
        ASSERT_EQ(be.prepareHeader(h, &hdr[i], HEADER_SIZE), MMSYSERR_NOERROR);
    }

    // Another thread holds the lock, as libpulse's does while it works, and
    // resets the stream before it lets go.
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool written = false;
    std::atomic<bool> released = false;
    std::thread holder([&] {
        MainloopLock lock(testing::mainloop(be));
        std::unique_lock l(m);
        held = true;
        cv.notify_all();
        // Let go at the latest after the answer time, so a write that waits
        // fails the test instead of hanging it.
        cv.wait_for(l, ANSWER, [&] { return written; });
        be.reset(h);
        released = true;
    });
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return held; });
    }
    EXPECT_EQ(be.write(h, &hdr[0], HEADER_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(be.write(h, &hdr[1], HEADER_SIZE), MMSYSERR_NOERROR);
    EXPECT_FALSE(released) << "a write waited for the thread holding the main-loop lock";
    {
        std::lock_guard l(m);
        written = true;
    }
    cv.notify_all();
    holder.join();

    for (const WaveHdr& expected : hdr) {
        const auto done = win.waitPop(ANSWER);
        ASSERT_TRUE(done && done->msg == MM_WOM_DONE);
        EXPECT_EQ(reinterpret_cast<const WaveHdr*>(done->lParam), &expected) << "not back in write order";
        EXPECT_TRUE(expected.dwFlags & WHDR_DONE);
        EXPECT_FALSE(expected.dwFlags & WHDR_INQUEUE);
    }
    EXPECT_EQ(testing::queuedCount(be, h), 0U);
    EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
}

// Opens a stream while `act` is done to it on the server as soon as its
// sink input exists there, before open is done (`act` says whether the
// server took it): another thread holds the main-loop lock but for short
// steps, so libpulse's thread, and with it open, moves on only between them.
// Each hold lasts until the sink input shows or OPEN_HOLD has passed: the
// server makes the sink input from a request sent in an earlier step, while
// open, waiting for its answer, cannot move on; the thread acts holding it.
// (Looking once per step let a loaded machine's open finish between looks,
// each look being a pactl run of several milliseconds.)
constexpr auto OPEN_STEP = 300us;
constexpr auto OPEN_HOLD = 100ms;
struct InterruptedOpen {
    MMRESULT result = MMSYSERR_ERROR;
    bool actedWhileOpening = false;
};
InterruptedOpen openInterrupted(PulseWaveBackend& be, QueueWindow& win, HWAVEOUT& h, const std::string& server,
                                const std::function<bool(std::uint32_t sinkInput)>& act)
{
    std::atomic<bool> returned = false;
    bool actedWhileOpening = false;
    std::thread stepper([&] {
        const auto until = std::chrono::steady_clock::now() + ANSWER;
        while (!returned && std::chrono::steady_clock::now() < until) {
            {
                MainloopLock lock(testing::mainloop(be));
                const auto holdUntil = std::chrono::steady_clock::now() + OPEN_HOLD;
                do {
                    const auto ours = ourSinkInputs(server);
                    if (!ours.empty()) {
                        const bool opening = !returned;
                        actedWhileOpening = act(ours.front()) && opening;
                        return;
                    }
                } while (!returned && std::chrono::steady_clock::now() < holdUntil);
            }
            std::this_thread::sleep_for(OPEN_STEP);
        }
    });
    const WaveFormatEx f = fixedPcmFormat();
    InterruptedOpen r;
    r.result = be.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW);
    returned = true;
    stepper.join();
    r.actedWhileOpening = actedWhileOpening;
    return r;
}

// How often an open is tried before a fault that never lands while open
// waits is given up (a loaded machine may finish every open between looks).
constexpr int INTERRUPT_ATTEMPTS = 10;

// Whatever comes to the stream while open waits for the server, it plays
// at the bar's level or not at all: a move to another device keeps the
// level; a move to the server's stand-in (which plays nowhere), the stream
// ended, or the server gone make open fail, leaving nothing on the server,
// or, where the news comes only after open's last answer, lose the device
// at once.
class InterruptedOpenTest : public OnTestServer {
protected:
    static constexpr std::uint32_t BAR_AT_20 = 0x11991199; // the bar at 20 dB
    // Opens until `act` lands while open waits; the open's result, or
    // nothing if it never landed there.
    std::optional<MMRESULT> openUntilInterrupted(PulseWaveBackend& be, QueueWindow& win, HWAVEOUT& h,
                                                 const std::string& server,
                                                 const std::function<bool(std::uint32_t)>& act)
    {
        for (int attempt = 1; attempt <= INTERRUPT_ATTEMPTS; ++attempt) {
            const InterruptedOpen r = openInterrupted(be, win, h, server, act);
            if (r.actedWhileOpening) {
                std::cout << "[ open     ] acted while open waited, attempt " << attempt << "\n";
                return r.result;
            }
            if (r.result == MMSYSERR_NOERROR) {
                be.reset(h);
                be.close(h);
            }
            while (win.tryPop()) {
            }
        }
        return std::nullopt;
    }
};

TEST_F(InterruptedOpenTest, AMoveToAnotherDeviceKeepsTheBarsLevel)
{
    const std::string second = uniqueName("moved-while-opening");
    LoadedModule sink(server_, "module-null-sink sink_name=" + second);
    ASSERT_TRUE(sink.loaded());
    PulseWaveBackend be;
    ASSERT_EQ(be.setVolume(0, BAR_AT_20), MMSYSERR_NOERROR);
    QueueWindow win;
    HWAVEOUT h = NULL_HWAVEOUT;
    const auto result = openUntilInterrupted(be, win, h, server_, [&](std::uint32_t index) {
        // Loud as a session manager may restore it for the new device.
        return testing::pactl(server_, "move-sink-input " + std::to_string(index) + " " + second).empty() &&
               testing::pactl(server_, "set-sink-input-volume " + std::to_string(index) + " 100%").empty();
    });
    ASSERT_TRUE(result.has_value()) << "the move never came while open waited";
    ASSERT_EQ(*result, MMSYSERR_NOERROR);
    const auto index = testing::sinkInputIndex(be, h);
    ASSERT_TRUE(index.has_value());
    const std::uint32_t bar = streamVolume(BAR_AT_20).values[0];
    EXPECT_TRUE(eventually([&] { auto v = sinkInputView(server_, *index); return v && v->leftVolume == bar; }, ANSWER))
        << "the stream plays at " << sinkInputView(server_, *index)->leftVolume << ", the bar at " << bar;
    be.reset(h);
    be.close(h);
}

TEST_F(InterruptedOpenTest, AMoveToTheStandInEndingTheStreamOrTheServerGoneFailTheOpenCleanly)
{
    enum class Fault { MovedToStandIn, StreamEnded, ServerKilled };
    for (const Fault fault : {Fault::MovedToStandIn, Fault::StreamEnded, Fault::ServerKilled}) {
        SCOPED_TRACE(fault == Fault::MovedToStandIn ? "moved to the stand-in"
                     : fault == Fault::StreamEnded  ? "the stream ended by the server"
                                                    : "the server killed");
        std::optional<testing::PrivateServer> own;
        std::string server = server_;
        if (fault == Fault::ServerKilled) {
            if (!testing::privateServerInstallable())
                continue; // no pulseaudio program for a server of the test's own
            own.emplace();
            ASSERT_TRUE(own->start());
            server = own->address();
        }
        std::optional<LoadedModule> standIn;
        if (fault == Fault::MovedToStandIn) {
            standIn.emplace(server, "module-null-sink sink_name=" + std::string(STAND_IN_SINK_NAME));
            ASSERT_TRUE(standIn->loaded());
        }
        PulseWaveBackend be(PulseWaveBackend::Options{.server = server});
        QueueWindow win;
        HWAVEOUT h = NULL_HWAVEOUT;
        const auto result = openUntilInterrupted(be, win, h, server, [&](std::uint32_t index) {
            switch (fault) {
            case Fault::MovedToStandIn:
                return testing::pactl(server, "move-sink-input " + std::to_string(index) + " " +
                                                  std::string(STAND_IN_SINK_NAME))
                    .empty();
            case Fault::StreamEnded: return testing::killSinkInput(server, index);
            case Fault::ServerKilled: own->kill(); return true;
            }
            return false;
        });
        if (!result) {
            // A loaded machine may finish every open between two looks.
            std::cout << "[ open     ] the fault never came while open waited: not checked this run\n";
            continue;
        }
        if (*result == MMSYSERR_NOERROR) {
            // The server took the fault while open waited, but its news came
            // after open's last answer: the device is then lost at once, and
            // the first write says so.
            ASSERT_TRUE(win.tryPop().has_value()) << "an open that succeeded posted no MM_WOM_OPEN";
            std::vector<char> data(testing::FED_BYTES);
            WaveHdr hdr{};
            hdr.lpData = data.data();
            hdr.dwBufferLength = testing::FED_BYTES;
            ASSERT_EQ(be.prepareHeader(h, &hdr, sizeof(WaveHdr)), MMSYSERR_NOERROR);
            MMRESULT written = MMSYSERR_NOERROR;
            // PipeWire's session manager may take a stream moved to the
            // stand-in straight back to a real device: then it plays on there.
            const auto takenBackToADevice = [&] {
                OutputPath path;
                return fault == Fault::MovedToStandIn && be.getOutputPath(h, &path) == MMSYSERR_NOERROR &&
                       !path.standIn;
            };
            EXPECT_TRUE(eventually(
                [&] {
                    be.reset(h);
                    written = be.write(h, &hdr, sizeof(WaveHdr));
                    return written == MMSYSERR_NODRIVER || (onPipeWire() && takenBackToADevice());
                },
                ENDED_WITHIN))
                << "the stream played on after the fault; the last write said " << written;
            be.reset(h);
            be.unprepareHeader(h, &hdr, sizeof(WaveHdr));
            EXPECT_EQ(be.close(h), MMSYSERR_NOERROR);
        } else {
            EXPECT_EQ(*result, MMSYSERR_NODRIVER);
            EXPECT_FALSE(win.tryPop().has_value()) << "a failed open posted a message";
        }
        if (fault != Fault::ServerKilled) {
            EXPECT_TRUE(eventually([&] { return ourSinkInputs(server).empty(); }, ENDED_WITHIN))
                << "a failed open left a stream on the server";
        }
    }
}

// Teardown leaves nothing behind: no sink input of ours stays on the server,
// and no message of the server reaches a stream that is gone (which the
// sanitizer runs would report).
class Teardown : public OnTestServer {
protected:
    void expectNoSinkInputLeft()
    {
        EXPECT_TRUE(eventually([&] { return ourSinkInputs(server_).empty(); }, ENDED_WITHIN))
            << ourSinkInputs(server_).size() << " sink inputs of ours are left";
    }
};

// Closed while the server moves the stream: the moved message may come
// after the close.
TEST_F(Teardown, CloseWhileTheServerMovesTheStream)
{
    const std::string second = uniqueName("teardown");
    LoadedModule sink(server_, "module-null-sink sink_name=" + second);
    ASSERT_TRUE(sink.loaded());
    PulseWaveBackend be;
    const Tone tone;
    for (int round = 0; round < 5; ++round) {
        auto player = std::make_unique<Player>(be, tone);
        ASSERT_TRUE(player->play(1));
        const auto index = testing::sinkInputIndex(be, player->handle());
        ASSERT_TRUE(index.has_value());
        std::thread move([&, index = *index] { testing::pactl(server_, "move-sink-input " + std::to_string(index) + " " + second); });
        // Staggered on purpose: each round closes at another moment of the move.
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 2));
        player.reset();
        move.join();
    }
    expectNoSinkInputLeft();
}

// Closed while the server has run dry: underflow messages are under way.
TEST_F(Teardown, CloseWhileTheStreamRunsDry)
{
    PulseWaveBackend be;
    const Tone tone;
    for (int round = 0; round < 5; ++round) {
        auto player = std::make_unique<Player>(be, tone);
        // Both buffers back, none written again: the server runs out.
        EXPECT_TRUE(eventually([&] { return player->window().size() >= 2; }, ANSWER));
        // Staggered on purpose: each round closes further into the run dry.
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 20));
        player.reset();
    }
    expectNoSinkInputLeft();
}

// An open whose stream the server did not make within the wait budget (the
// server hung) fails in time; once the server wakes and makes the stream,
// it is ended at once, and the next open plays.
TEST_F(Teardown, AnOpenThatTimedOutLeavesNoStreamOnceTheServerWakes)
{
    const char* pid = std::getenv("SONIVEX_TEST_SERVER_PID");
    if (pid == nullptr)
        GTEST_SKIP() << "the test server's process is not named (tests/servers/with-test-server.sh names it)";
    constexpr auto BUDGET = 1s;
    PulseWaveBackend be(PulseWaveBackend::Options{.server = {}, .waitBudget = BUDGET});
    ASSERT_GT(be.getNumDevs(), 0u);
    struct Stopped {
        pid_t pid;
        explicit Stopped(pid_t p) : pid(p) { ::kill(pid, SIGSTOP); }
        ~Stopped() { wake(); }
        void wake() { ::kill(pid, SIGCONT); }
    } stopped(static_cast<pid_t>(std::atol(pid)));

    const WaveFormatEx f = fixedPcmFormat();
    QueueWindow win;
    HWAVEOUT h = NULL_HWAVEOUT;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(be.open(&h, WAVE_MAPPER, &f, &win, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, BUDGET + 500ms) << "the open waited past its budget";
    EXPECT_FALSE(win.tryPop().has_value()) << "a failed open posts nothing";
    stopped.wake();
    expectNoSinkInputLeft();
    const Tone tone;
    Player player(be, tone);
    EXPECT_TRUE(player.play(4));
}

} // namespace
} // namespace sonivex::audio
