// The graph observer on a private PipeWire server (with-test-server.sh
// pipewire): stand-in devices made with the server's own code (its ALSA
// sink on an ALSA file PCM over null, null sinks carrying a headset's or a
// network sink's properties), chains made as users make them (a loopback
// module, pw-link from a virtual sink's monitor), and a stream played into
// the first node by pacat. The observer's route, its words and what it says
// after the last tap must match what the server was told to build; where
// it says the device got the samples unchanged, or scaled, the bytes the
// stand-in wrote are compared with those played. Skipped on any other
// server. Everything a case makes it removes again, as the run's server
// serves the tests after it.
#include "audio/pipewire/graph_observer.h"
#include "audio/pipewire/remote.h"
#include "route/route.h"
#include "route/tap.h"
#include "route/words.h"
#include "stand_ins.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sonivex::audio::pipewire::test {
namespace {

using namespace std::chrono_literals;

constexpr auto SETTLE = 10s;
constexpr std::uint32_t CHANNELS = 2;
constexpr std::size_t BYTES_PER_SAMPLE = 2;
// The signal pacat plays: 2 s of pseudo-random frames at 44.1 kHz, quiet
// enough that no gain below 1 clips.
constexpr std::size_t SIGNAL_FRAMES = 88'200;
constexpr int SIGNAL_PEAK = 16'000;
// What 50 % in pactl is on PipeWire's cubic scale.
constexpr double HALF_VOLUME_GAIN = 0.125;

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The command's output; the test fails where it exits other than 0.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "could not run: " << command;
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << " said: " << out;
    return out;
}

// A stream played into `device` by pacat from `file`, as "Sonivex", until
// it ends or goes.
class Player {
public:
    Player(const std::string& device, const std::string& file)
    {
        const std::string deviceArg = "--device=" + device;
        std::vector<std::string> args = {"pacat",
                                         "--playback",
                                         deviceArg,
                                         "--client-name=Sonivex",
                                         "--rate=44100",
                                         "--format=s16le",
                                         "--channels=2",
                                         "--raw",
                                         file};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "pacat", nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
    }
    ~Player()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    bool started() const { return pid_ > 0; }
    // Waits for the stream to end by itself.
    void finish()
    {
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class GraphOnPipeWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (env("SONIVEX_TEST_SERVER") != "pipewire")
            GTEST_SKIP() << "needs a PipeWire test server: run under tests/servers/with-test-server.sh pipewire";
        dir_ = env("SONIVEX_TEST_SERVER_DIR");
        observer_ = GraphObserver::open(remoteFor(env("PULSE_SERVER"), env("PIPEWIRE_REMOTE")), [this] {
            const std::lock_guard lock(mutex_);
            ++changes_;
            if (onChange_)
                onChange_();
            changed_.notify_all();
        });
        ASSERT_NE(observer_, nullptr) << "no PipeWire server beside the pulse socket " << env("PULSE_SERVER");
        writeSignal();
    }

    void TearDown() override
    {
        player_.reset();
        observer_.reset();
    }

    // The file of PipeWire's ALSA sink holds what the device got.
    std::string alsaStandIn(const std::string& name, const std::string& format, std::uint32_t rate)
    {
        const std::optional<testing::StandInDevice> made = made_.alsaSink(name, format, rate);
        EXPECT_TRUE(made) << "no ALSA stand-in " << name;
        if (made)
            standIns_.emplace(name, *made);
        EXPECT_TRUE(waitFor([&](const route::Graph&) { return nodeId(name).has_value(); }));
        return name;
    }

    std::string nullSink(const std::string& name, const std::string& properties)
    {
        EXPECT_TRUE(made_.nullSink(name, properties)) << "no null sink " << name;
        EXPECT_TRUE(waitFor([&](const route::Graph&) { return nodeId(name).has_value(); }));
        return name;
    }

    void loadModule(const std::string& args)
    {
        std::string said;
        EXPECT_TRUE(made_.module(args, &said)) << args << ": " << said;
    }

    std::string signalPath() const { return dir_ + "/signal.raw"; }

    void play(const std::string& device)
    {
        player_ = std::make_unique<Player>(device, signalPath());
        ASSERT_TRUE(player_->started()) << "pacat did not start";
    }

    std::optional<route::ObjectId> nodeId(const std::string& name) const
    {
        for (const auto& [id, node] : observer_->snapshot().nodes)
            if (node.property("node.name") == name)
                return id;
        return std::nullopt;
    }

    std::optional<route::ObjectId> streamId(const route::Graph& g) const
    {
        for (const auto& [id, node] : g.nodes)
            if (node.property("application.name") == "Sonivex" &&
                node.property("media.class") == "Stream/Output/Audio")
                return id;
        return std::nullopt;
    }

    // Waits, change by change, until `done` holds for the snapshot.
    bool waitFor(const std::function<bool(const route::Graph&)>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + SETTLE;
        std::unique_lock lock(mutex_);
        while (true) {
            const int seen = changes_;
            lock.unlock();
            if (done(observer_->snapshot()))
                return true;
            lock.lock();
            if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; }))
                return false;
        }
    }

    // The stream's one route once it reaches a node named `end` with its
    // format and the graph's rate known, and with `ready` true of it.
    std::optional<route::Route> routeTo(const std::string& endName,
                                        const std::function<bool(const route::Route&)>& ready = {})
    {
        std::optional<route::Route> found;
        waitFor([&](const route::Graph& g) {
            const auto stream = streamId(g);
            if (!stream)
                return false;
            const std::vector<route::Route> routes = route::routesFrom(g, *stream);
            if (routes.size() != 1 || routes.front().hops.size() < 2)
                return false;
            const route::Route& r = routes.front();
            const route::Node* last = g.node(r.hops.back().node);
            if (last == nullptr || last->property("node.name") != endName || !r.hops.front().format ||
                !g.node(*stream)->graphRateHz || (ready && !ready(r)))
                return false;
            found = r;
            return true;
        });
        if (!found) {
            // What the observer saw last, for the failure's message.
            const route::Graph g = observer_->snapshot();
            const auto stream = streamId(g);
            ADD_FAILURE() << "no route to " << endName << " settled; last seen: "
                          << (stream ? route::routesLine(route::routesFrom(g, *stream)) : "no stream")
                          << (stream && !g.node(*stream)->graphRateHz ? " (the graph's rate unknown)" : "");
        }
        return found;
    }

    // pactl's sink input whose properties hold `needle`.
    std::string sinkInputWith(const std::string& needle)
    {
        const std::optional<std::string> index = made_.sinkInputWith(needle);
        EXPECT_TRUE(index) << "no sink input with " << needle;
        return index.value_or("");
    }

    // The stand-in's bytes against the signal: from the first frame that
    // carries it, every sample is the signal's times `gain`, rounded, to
    // within `lsb`. Returns the samples compared.
    std::size_t compareDevice(const std::string& name, double gain, double lsb)
    {
        player_->finish();
        const auto standIn = standIns_.find(name);
        if (standIn == standIns_.end()) {
            ADD_FAILURE() << "no stand-in " << name;
            return 0;
        }
        const std::vector<std::int32_t> device = testing::receivedSamples(standIn->second);
        const auto first = std::find_if(device.begin(), device.end(), [](std::int32_t s) { return s != 0; });
        EXPECT_NE(first, device.end()) << "the stand-in got only silence";
        const std::size_t start = static_cast<std::size_t>(first - device.begin()) / CHANNELS * CHANNELS;
        const std::size_t n = std::min(signal_.size(), device.size() - start);
        std::size_t beyond = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (std::abs(device[start + i] - std::lround(signal_[i] * gain)) > lsb)
                ++beyond;
        EXPECT_EQ(beyond, 0U) << "of " << n << " samples compared";
        return n;
    }

    // What each change call finds, from the observer's thread.
    void watchChanges(std::function<void()> seen)
    {
        const std::lock_guard lock(mutex_);
        onChange_ = std::move(seen);
    }

    int changes() const
    {
        const std::lock_guard lock(mutex_);
        return changes_;
    }

    std::unique_ptr<GraphObserver> observer_;

private:
    void writeSignal()
    {
        signal_.resize(SIGNAL_FRAMES * CHANNELS);
        std::uint32_t state = 12345;
        for (std::int16_t& s : signal_) {
            state = state * 1'103'515'245U + 12'345U;
            s = static_cast<std::int16_t>(static_cast<int>(state >> 16U) % (2 * SIGNAL_PEAK + 1) - SIGNAL_PEAK);
        }
        // Never silent at the first frame, so the device's copy starts there.
        signal_[0] = SIGNAL_PEAK;
        std::ofstream(signalPath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(signal_.data()),
                   static_cast<std::streamsize>(signal_.size() * BYTES_PER_SAMPLE));
    }

    std::string dir_;
    std::vector<std::int16_t> signal_;
    // Gone after the player and the observer (TearDown).
    testing::StandIns made_{env("PULSE_SERVER")};
    std::map<std::string, testing::StandInDevice> standIns_;
    std::unique_ptr<Player> player_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int changes_ = 0;
    std::function<void()> onChange_;
};

bool hasEffect(const route::Hop& hop, route::EffectKind kind)
{
    return std::any_of(hop.effects.begin(), hop.effects.end(), [&](const route::Effect& e) { return e.kind == kind; });
}

TEST_F(GraphOnPipeWire, AnAlsaSinkAtFullVolumeGetsTheSamplesUnchanged)
{
    const std::string device = alsaStandIn("standin_full", "S16LE", 44'100);
    play(device);
    const auto route = routeTo(device);
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE");
    const auto tap = route::lastTap(*route);
    ASSERT_TRUE(tap);
    EXPECT_TRUE(tap->samplesUnchangedAfterTap) << route::afterTapSentence(*tap);
    EXPECT_GT(compareDevice(device, 1.0, 0), SIGNAL_FRAMES);
}

TEST_F(GraphOnPipeWire, AnAlsaSinkAtHalfVolumeScalesTheSamplesAfterItsMonitor)
{
    const std::string device = alsaStandIn("standin_half", "S16LE", 44'100);
    run("pactl set-sink-volume " + device + " 50%");
    play(device);
    const auto route = routeTo(device, [](const route::Route& r) {
        return hasEffect(r.hops.back(), route::EffectKind::Scaled);
    });
    ASSERT_TRUE(route);
    const auto tap = route::lastTap(*route);
    ASSERT_TRUE(tap);
    EXPECT_FALSE(tap->samplesUnchangedAfterTap);
    EXPECT_EQ(route::afterTapSentence(*tap), "After the monitor of Stand-in, the samples are scaled by \u221218.1 dB.");
    // Rounded once to 16 bits after the float gain.
    EXPECT_GT(compareDevice(device, HALF_VOLUME_GAIN, 1), SIGNAL_FRAMES);
}

TEST_F(GraphOnPipeWire, AnAlsaSinkAt48kHzIn24BitsResamplesAndWidens)
{
    const std::string device = alsaStandIn("standin_48k", "S24LE", 48'000);
    play(device);
    const auto route = routeTo(device);
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Stand-in, ALSA, 48,000 Hz, S24LE");
    EXPECT_TRUE(hasEffect(route->hops.back(), route::EffectKind::Resampled));
    EXPECT_TRUE(hasEffect(route->hops.back(), route::EffectKind::Widened));
    const auto tap = route::lastTap(*route);
    ASSERT_TRUE(tap);
    EXPECT_FALSE(tap->samplesUnchangedAfterTap);
    EXPECT_EQ(route::afterTapSentence(*tap),
              "After the monitor of Stand-in, the samples are resampled from 44,100 Hz to 48,000 Hz.");
}

TEST_F(GraphOnPipeWire, AnAlsaSinkIn32BitsWidensAndKeepsEverySample)
{
    const std::string device = alsaStandIn("standin_s32", "S32LE", 44'100);
    play(device);
    const auto route = routeTo(device);
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S32LE");
    EXPECT_TRUE(hasEffect(route->hops.back(), route::EffectKind::Widened));
    EXPECT_TRUE(route::lastTap(*route)->samplesUnchangedAfterTap);
}

TEST_F(GraphOnPipeWire, AVirtualSinkWhoseMonitorALoopbackCarriesAtHalfReadsAsScaledOnTheWay)
{
    const std::string device = alsaStandIn("standin_loop", "S16LE", 44'100);
    const std::string sink = nullSink("loop_sink", "node.virtual=true device.description=\"Virtual Sink\"");
    loadModule("module-loopback source=" + sink + ".monitor sink=" + device);
    ASSERT_TRUE(waitFor([&](const route::Graph& g) {
        return std::any_of(g.nodes.begin(), g.nodes.end(), [](const auto& n) {
            return n.second.property("node.name").rfind("output.loopback", 0) == 0;
        });
    }));
    run("pactl set-sink-input-volume " + sinkInputWith("node.name = \"output.loopback") + " 50%");
    play(sink);
    const auto route = routeTo(device, [](const route::Route& r) {
        return r.hops.size() == 4 && hasEffect(r.hops[2], route::EffectKind::Scaled);
    });
    ASSERT_TRUE(route) << "no route through the loopback to the stand-in";
    EXPECT_TRUE(std::regex_match(route::routeLine(*route),
                                 std::regex("Sonivex \u2192 Virtual Sink \u2192 loopback-[0-9-]+ \u2192 Stand-in, ALSA, "
                                            "44,100 Hz, S16LE")))
        << route::routeLine(*route);
    EXPECT_EQ(route->hops[2].kind, route::NodeKind::Loopback);
    EXPECT_EQ(route::effectWords(route->hops[2].effects.back()), "scaled by \u221218.1 dB");
    // The loop scales before the device's monitor; nothing after it.
    EXPECT_TRUE(route::lastTap(*route)->samplesUnchangedAfterTap);
    EXPECT_EQ(route::lastTap(*route)->node, *nodeId(device));
}

TEST_F(GraphOnPipeWire, AVirtualSinkWhoseMonitorPwLinkJoinsToTheDeviceIsFollowed)
{
    const std::string device = alsaStandIn("standin_ee", "S16LE", 44'100);
    const std::string sink = nullSink("ee_sink", "node.virtual=true device.description=\"Effects Sink\"");
    ASSERT_TRUE(waitFor([&](const route::Graph& g) {
        return std::count_if(g.ports.begin(), g.ports.end(), [&](const auto& p) {
                   return p.second.node == *nodeId(sink) && p.second.monitor;
               }) == CHANNELS;
    }));
    for (const char* channel : {"FL", "FR"})
        run("pw-link " + sink + ":monitor_" + channel + " " + device + ":playback_" + channel);
    play(sink);
    const auto route = routeTo(device);
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Effects Sink \u2192 Stand-in, ALSA, 44,100 Hz, S16LE");
    EXPECT_TRUE(route::lastTap(*route)->samplesUnchangedAfterTap);
    EXPECT_EQ(route::lastTap(*route)->node, *nodeId(device));
}

TEST_F(GraphOnPipeWire, ANullSinkWithAHeadsetsPropertiesReadsAsCodedBySbc)
{
    const std::string sink = nullSink("bt_sink", "device.api=bluez5 api.bluez5.codec=sbc api.bluez5.profile=a2dp-sink "
                                                 "device.bus=bluetooth device.description=\"Headset\"");
    play(sink);
    const auto route = routeTo(sink);
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Headset, Bluetooth, SBC (A2DP)");
    EXPECT_EQ(route->end, route::RouteEnd::BluetoothDevice);
    EXPECT_FALSE(route::lastTap(*route)->samplesUnchangedAfterTap);
}

TEST_F(GraphOnPipeWire, ANullSinkOnTheNetworkSaysWhatLeavesIsNotChecked)
{
    const std::string sink = nullSink("net_sink", "node.network=true device.description=\"Net\"");
    play(sink);
    const auto route = routeTo(sink);
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Net, network sink");
    EXPECT_TRUE(hasEffect(route->hops.back(), route::EffectKind::LeavesMachine));
    EXPECT_FALSE(route::lastTap(*route)->samplesUnchangedAfterTap);
}

// A sink made is a burst of events: its node, its ports, its info, its
// params read. The observer tells it once the server has answered what the
// burst asked, so every call finds the new node with its Props read, and a
// few calls stand for the whole burst. The same for the sink's volume set
// while a stream plays to it.
TEST_F(GraphOnPipeWire, ABurstOfGraphEventsIsToldOnceTheParamsItAskedForAreRead)
{
    constexpr int MOST_CALLS_FOR_ONE_CHANGE = 6;
    constexpr auto QUIET = 1s;
    struct Seen {
        int calls = 0;
        int withNode = 0;
        int withoutProps = 0;
    };
    Seen seen;
    const std::string name = "burst_sink";
    const auto watchSink = [&] {
        seen = {};
        watchChanges([&] {
            ++seen.calls;
            for (const auto& [id, node] : observer_->snapshot().nodes)
                if (node.property("node.name") == name) {
                    ++seen.withNode;
                    if (!node.props)
                        ++seen.withoutProps;
                }
        });
    };
    const auto readSeen = [&] {
        std::this_thread::sleep_for(QUIET);
        watchChanges({});
        return seen;
    };

    watchSink();
    nullSink(name, "device.description=Burst");
    ASSERT_TRUE(waitFor([&](const route::Graph&) {
        const auto id = nodeId(name);
        return id && observer_->snapshot().node(*id)->props.has_value();
    }));
    const Seen made = readSeen();
    EXPECT_GE(made.withNode, 1);
    EXPECT_EQ(made.withoutProps, 0) << "a call came while the new node's Props were still being read";
    EXPECT_LE(made.calls, MOST_CALLS_FOR_ONE_CHANGE);

    play(name);
    ASSERT_TRUE(routeTo(name));
    watchSink();
    run("pactl set-sink-volume " + name + " 50%");
    ASSERT_TRUE(waitFor([&](const route::Graph& g) {
        const route::Node* n = g.node(*nodeId(name));
        return n->props && !n->props->channelVolumes.empty() && n->props->channelVolumes.front() < 1.0F;
    }));
    const Seen volume = readSeen();
    EXPECT_GE(volume.calls, 1);
    EXPECT_LE(volume.calls, MOST_CALLS_FOR_ONE_CHANGE);
    std::cout << "[ calls    ] a null sink made: " << made.calls << " calls (" << made.withNode
              << " with its node); its volume set while playing: " << volume.calls << "\n";
}

TEST_F(GraphOnPipeWire, TheTestServersNullSinkLeadsNowhere)
{
    play("nullsink");
    const auto route = routeTo("nullsink");
    ASSERT_TRUE(route);
    EXPECT_EQ(route::routeLine(*route), "Sonivex \u2192 Null sink (leads nowhere)");
    EXPECT_FALSE(route::lastTap(*route));
}

} // namespace
} // namespace sonivex::audio::pipewire::test
