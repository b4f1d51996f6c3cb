// The rate confirmed in the format chooser, end to end on the run's test
// server. On a stock PipeWire (graph at 48 kHz, no other rate allowed) the
// request runs the graph at 44,100 Hz while the signal plays, every frame
// heard exactly; the next program to play gets 48 kHz again. Without a
// request the graph stays at 48 kHz and the report says so. Whether the
// sink itself follows the graph is PipeWire's to decide (0.3.65's null sink
// does, 1.4.2's stays at 48 kHz and PipeWire converts in front of it): the
// report must name the rate the sink runs at and say whether anything
// converts. PulseAudio takes no request: the report tells the truth from the
// sink's own rate and format. The rates are read from outside the program:
// PipeWire's own view of the sink node (pw-dump) and of its graph (pw-top),
// PulseAudio's (pactl).
#include "fed_stream.h"
#include "frame_check.h"
#include "message_queue.h"
#include "monitor_recorder.h"
#include "server_waits.h"
#include "test_server.h"

#include "backend_inspector.h"
#include "audio/pulse/backend.h"
#include "audio/wave_contract.h"
#include "ui/output_path_text.h"
#include "ui/pcm_formats.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace sonivex::audio {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::Counting;
using synth::Frame;
using testing::Player;
using testing::MonitorRecorder;

constexpr std::size_t FRAMES = testing::FED_FRAMES;
using testing::ANSWER;
constexpr std::uint32_t STREAM_RATE_HZ = 44'100;
constexpr std::uint32_t STOCK_RATE_HZ = 48'000;
// How long PipeWire may take to run the graph at a new rate once a stream
// asks for it: a few graph cycles, generous for a loaded machine.
constexpr auto SWITCHED_WITHIN = 5s;
// How long the sink may idle after the stream closes: WirePlumber suspends
// an idle sink after 5 s.
constexpr auto IDLE_RETURN_WITHIN = 15s;
// Enough reads of the server for the backend to judge the graph's rate.
constexpr std::size_t JUDGED_AFTER_BUFFERS = 12;
// Played while the sink's monitor is recorded: about 4.5 s.
constexpr std::size_t RECORDED_BUFFERS = 48;
constexpr std::size_t REFERENCE_FRAMES = 6 * STREAM_RATE_HZ;
// What every stream here plays.
const Counting counting;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The test sink as PipeWire itself has it: the node's state, the rate of
// the format it runs at (0 while it has none: suspended), and the rate of
// the graph it drives (0 while that does not run). The two differ where the
// sink does not take the graph's rate: PipeWire then converts in front of
// it.
struct SinkNode {
    std::string state;
    std::uint32_t formatRateHz = 0;
    std::uint32_t graphRateHz = 0;

    bool graphRunsAt(std::uint32_t rate) const { return state == "running" && graphRateHz == rate; }
};

std::ostream& operator<<(std::ostream& os, const SinkNode& n)
{
    return os << n.state << ", graph at " << n.graphRateHz << " Hz, the sink's format at " << n.formatRateHz
              << " Hz";
}

// The node's state and format rate (pw-dump); no graph rate yet.
SinkNode sinkFormat()
{
    const QByteArray dump = QByteArray::fromStdString(
        testing::commandOutput("pw-dump " + std::string(testing::TEST_SINK) + " 2>/dev/null"));
    for (const auto& value : QJsonDocument::fromJson(dump).array()) {
        const QJsonObject object = value.toObject();
        if (object["type"].toString() != "PipeWire:Interface:Node")
            continue;
        const QJsonObject info = object["info"].toObject();
        SinkNode node{info["state"].toString().toStdString()};
        const QJsonArray formats = info["params"].toObject()["Format"].toArray();
        if (!formats.isEmpty())
            node.formatRateHz = static_cast<std::uint32_t>(formats.first().toObject()["rate"].toInt());
        return node;
    }
    return {"not found"};
}

// The rate of the graph the test sink drives, from pw-top's batch mode:
// the RATE column of the sink's row in the second listing, the first one
// measured over a whole interval. Nothing where pw-top has no batch mode
// (0.3.65). Takes about a second.
std::optional<std::uint32_t> graphRateFromPwTop()
{
    std::istringstream in(testing::commandOutput("pw-top -b -n 2 2>/dev/null"));
    std::optional<std::uint32_t> rate;
    constexpr std::size_t RATE_COLUMN = 3;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        const std::vector<std::string> columns{std::istream_iterator<std::string>(row), {}};
        if (columns.size() > RATE_COLUMN + 1 && columns.back() == testing::TEST_SINK)
            rate = static_cast<std::uint32_t>(std::strtoul(columns[RATE_COLUMN].c_str(), nullptr, 10));
    }
    return rate;
}

// The sink with its graph's rate. Where pw-top cannot tell, the sink's own
// format does: 0.3.65 sets a null sink up at the graph's rate (measured
// with its resampler's log, 44.1 and 48 kHz graphs alike).
SinkNode sinkNode()
{
    SinkNode node = sinkFormat();
    node.graphRateHz = graphRateFromPwTop().value_or(node.formatRateHz);
    return node;
}

// The sink as sinkNode() sees it, read while the player keeps the stream
// fed: pw-top takes longer than the queued buffers last.
SinkNode sinkNodeWhilePlaying(Player& player)
{
    auto node = std::async(std::launch::async, sinkNode);
    while (node.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && player.play(1)) {
    }
    return node.get();
}

// What the report must say of the rate while the signal plays, by the rate
// the sink runs at: unchanged at the stream's rate, else converted to it.
void expectRateSaid(const std::string& text, std::uint32_t sinkRateHz)
{
    const bool unchanged = sinkRateHz == STREAM_RATE_HZ;
    EXPECT_EQ(contains(text, "The 44,100 Hz 16-bit samples reach it unchanged"), unchanged) << text;
    EXPECT_EQ(contains(text, "The server converts 44,100 Hz to " + ui::hertzText(sinkRateHz)), !unchanged) << text;
}

// The sink's resample method for a sink input, as pactl names it.
std::string resampleMethodOf(const std::string& server, std::uint32_t sinkInput)
{
    std::istringstream in(testing::pactl(server, "list sink-inputs"));
    const std::string header = "Sink Input #" + std::to_string(sinkInput);
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("Sink Input #", 0) == 0)
            found = line == header;
        const auto at = line.find("Resample method: ");
        if (found && at != std::string::npos)
            return line.substr(at + std::string("Resample method: ").size());
    }
    return "(none)";
}

// How a recording of the monitor, started while the stream already played,
// compares with the counting frames written up to `writtenEnd`: from the
// first frame of sound heard on, which must be one of them.
testing::FrameCheck checkFromFirstHeard(const std::vector<Frame>& recorded, std::uint64_t writtenEnd,
                                        std::uint64_t& firstHeard)
{
    const auto first = std::find_if(recorded.begin(), recorded.end(), [](Frame f) { return !testing::silent(f); });
    if (first == recorded.end() || !Counting::isCounting(*first))
        return {};
    firstHeard = Counting::number(*first);
    std::vector<Frame> sent;
    for (std::uint64_t k = firstHeard; k < writtenEnd; ++k)
        sent.push_back(Counting::of(k));
    return testing::checkFrames(recorded, sent);
}

std::string figures(const testing::FrameCheck& c)
{
    std::ostringstream os;
    os << c.compared << " frames exact; graph dropouts " << c.gaps << " (" << c.silentFrames << " silent frames, "
       << c.lostFrames << " skipped), " << c.differing << " differing";
    return os.str();
}

// On PipeWire at a stock 48 kHz graph that allows no other rate
// (with-test-server.sh --graph-rate 48000).
class StockPipeWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::testServerAvailable() || !testing::testServerIsPipeWire())
            GTEST_SKIP() << "needs PipeWire's pulse server (with-test-server.sh pipewire)";
        const char* graph = std::getenv("SONIVEX_TEST_GRAPH_RATE");
        if (graph == nullptr || std::strtoul(graph, nullptr, 10) != STOCK_RATE_HZ)
            GTEST_SKIP() << "needs the stock 48 kHz graph (--graph-rate 48000)";
        server_ = testing::testServerAddress();
        ASSERT_GT(be_.getNumDevs(), 0u);
    }

    std::string server_;
    PulseWaveBackend be_;
};

// Once 44,100 Hz is confirmed, PipeWire runs its graph at 44,100 Hz while
// the signal plays, and a recording of the sink started after the switch
// holds every frame written, but for the graph's own dropouts, counted
// beside those of the reference client asking for the same rate. Before it
// plays the report says what is asked and does not promise what the sink
// will do; while it plays it names the rate the sink runs at, PipeWire's
// own, and says whether PipeWire converts in front of it.
TEST_F(StockPipeWire, ConfirmedRateRunsTheGraphAtItEveryFrameIsHeardAndTheReportNamesTheSinksRate)
{
    be_.requestDeviceRate(STREAM_RATE_HZ);
    OutputPath before;
    ASSERT_EQ(be_.getOutputPath(NULL_HWAVEOUT, &before), MMSYSERR_NOERROR);
    EXPECT_EQ(before.requestedRateHz, STREAM_RATE_HZ);
    const std::string predicted = ui::outputPathText(before, fixedPcmFormat());
    EXPECT_TRUE(contains(predicted, "PipeWire will run its graph at 44,100 Hz")) << predicted;
    EXPECT_EQ(contains(predicted, "would reach it unchanged"), before.deviceRateHz == STREAM_RATE_HZ) << predicted;

    SinkNode whilePlaying;
    OutputPath path;
    testing::FrameCheck ours;
    std::uint64_t firstHeard = 0;
    {
        Player player(be_, counting);
        ASSERT_TRUE(player.opened());
        ASSERT_TRUE(player.play(2));
        ASSERT_TRUE(eventually([&] { return (whilePlaying = sinkNodeWhilePlaying(player)).graphRunsAt(STREAM_RATE_HZ); },
                               SWITCHED_WITHIN))
            << "the sink is " << whilePlaying;
        MonitorRecorder recorder(server_, std::string(testing::TEST_SINK_MONITOR));
        ASSERT_TRUE(recorder.start());
        ASSERT_TRUE(player.play(RECORDED_BUFFERS));
        ASSERT_EQ(be_.getOutputPath(player.handle(), &path), MMSYSERR_NOERROR);
        // Fed no more, the stream plays what is queued and runs dry.
        EXPECT_TRUE(recorder.waitForQuietAfterSound());
        recorder.stop();
        ours = checkFromFirstHeard(recorder.frames(), player.written(), firstHeard);
        EXPECT_GE(ours.writtenReached + 2 * FRAMES, player.written() - firstHeard) << "the recording ends early";
    }
    EXPECT_TRUE(path.playing);
    EXPECT_EQ(path.requestedRateHz, STREAM_RATE_HZ);
    EXPECT_EQ(path.deviceRateHz, whilePlaying.formatRateHz) << "the report names the rate the sink runs at";
    EXPECT_EQ(path.graphRate, OutputPath::GraphRate::StreamRate);
    const std::string text = ui::playingOutputPathText(path, fixedPcmFormat());
    expectRateSaid(text, whilePlaying.formatRateHz);
    EXPECT_FALSE(contains(text, "format dialog")) << text;
    EXPECT_EQ(testing::whyNotHeardExactly(ours, path.underruns, true), "");

    // The reference client, asking for the same rate on the same server.
    const std::filesystem::path dir(std::getenv("SONIVEX_TEST_SERVER_DIR"));
    {
        std::ofstream raw(dir / "counting.raw", std::ios::binary);
        for (std::uint64_t k = 0; k < REFERENCE_FRAMES; ++k) {
            const Frame f = Counting::of(k);
            raw.write(reinterpret_cast<const char*>(&f.left), 2).write(reinterpret_cast<const char*>(&f.right), 2);
        }
    }
    MonitorRecorder heardPacat(server_, std::string(testing::TEST_SINK_MONITOR));
    SinkNode pacatNode;
    testing::FrameCheck reference;
    std::uint64_t pacatFirstHeard = 0;
    {
        testing::ChildProcess pacat({"pacat", "-s", server_, "--property=node.force-rate=44100", "--raw",
                                     "--format=s16le", "--rate=44100", "--channels=2", (dir / "counting.raw").string()},
                                    {}, dir / "pacat.out");
        EXPECT_TRUE(eventually([&] { return (pacatNode = sinkNode()).graphRunsAt(STREAM_RATE_HZ); }, SWITCHED_WITHIN))
            << "for pacat the sink is " << pacatNode;
        ASSERT_TRUE(heardPacat.start());
        EXPECT_TRUE(heardPacat.waitForQuietAfterSound());
        heardPacat.stop();
        reference = checkFromFirstHeard(heardPacat.frames(), REFERENCE_FRAMES, pacatFirstHeard);
    }
    std::cout << "[ rate     ] sink while ours played: " << whilePlaying << "; for pacat: " << pacatNode << "\n"
              << "[ report   ] " << text << "\n"
              << "[ frames   ] ours from frame " << firstHeard << ": " << figures(ours) << "; our underruns "
              << path.underruns << "\n"
              << "[ frames   ] pacat --property=node.force-rate=44100 from frame " << pacatFirstHeard << ": "
              << figures(reference) << "\n";
    EXPECT_TRUE(reference.aligned) << "pacat was not heard";
}

// The request ends with the stream: another program's stream that asks for
// nothing runs the graph at 48 kHz again, whether it starts at once, while
// the sink idles at the requested rate, or after the sink suspended.
TEST_F(StockPipeWire, DeviceGoesBackToItsOwnRateOnceTheStreamCloses)
{
    const std::filesystem::path dir(std::getenv("SONIVEX_TEST_SERVER_DIR"));
    be_.requestDeviceRate(STREAM_RATE_HZ);
    for (const bool untilSuspended : {false, true}) {
        SCOPED_TRACE(untilSuspended ? "the other program starts once the device suspended"
                                    : "the other program starts at once");
        {
            Player player(be_, counting);
            ASSERT_TRUE(player.opened());
            ASSERT_TRUE(player.play(2));
            SinkNode node;
            ASSERT_TRUE(eventually([&] { return (node = sinkNodeWhilePlaying(player)).graphRunsAt(STREAM_RATE_HZ); },
                                   SWITCHED_WITHIN))
                << "the sink is " << node;
        }
        const auto closedAt = std::chrono::steady_clock::now();
        const auto since = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closedAt)
                .count();
        };
        std::cout << "[ idle     ] " << (untilSuspended ? "once suspended" : "at once") << ": ";
        if (untilSuspended) {
            SinkNode idle;
            ASSERT_TRUE(eventually([&] { return (idle = sinkFormat()).state == "suspended"; }, IDLE_RETURN_WITHIN))
                << "the sink is still " << idle;
            std::cout << "the sink suspended " << since() << " ms after the stream closed; ";
        }
        const testing::ChildProcess other({"pacat", "-s", server_, "--raw", "--format=s16le", "--rate=44100",
                                           "--channels=2", "/dev/zero"},
                                          {}, dir / "other.out");
        SinkNode forOther;
        EXPECT_TRUE(eventually([&] { return (forOther = sinkNode()).graphRunsAt(STOCK_RATE_HZ); }, SWITCHED_WITHIN))
            << "for another program the sink is " << forOther;
        std::cout << "another program's stream then " << forOther << ", " << since() << " ms after the close\n";
    }
}

// After Cancel (the request withdrawn) the graph and the sink stay at
// 48 kHz while the signal plays, and the report says that the server
// converts and how to avoid it.
TEST_F(StockPipeWire, WithoutARequestTheDeviceStaysAtItsRateAndTheReportSaysItConverts)
{
    be_.requestDeviceRate(STREAM_RATE_HZ);
    be_.requestDeviceRate(0);
    Player player(be_, counting);
    ASSERT_TRUE(player.opened());
    ASSERT_TRUE(player.play(JUDGED_AFTER_BUFFERS));
    const SinkNode node = sinkNodeWhilePlaying(player);
    EXPECT_TRUE(node.graphRunsAt(STOCK_RATE_HZ)) << node;
    EXPECT_EQ(node.formatRateHz, STOCK_RATE_HZ) << node;
    OutputPath path;
    ASSERT_TRUE(eventually(
        [&] {
            return player.play(1) && be_.getOutputPath(player.handle(), &path) == MMSYSERR_NOERROR &&
                   path.graphRate != OutputPath::GraphRate::NotSeen && path.deviceRateHz != 0;
        },
        ANSWER));
    EXPECT_EQ(path.requestedRateHz, 0u);
    EXPECT_EQ(path.deviceRateHz, STOCK_RATE_HZ);
    EXPECT_EQ(path.graphRate, OutputPath::GraphRate::OtherRate);
    const std::string text = ui::playingOutputPathText(path, fixedPcmFormat());
    EXPECT_TRUE(contains(text, "The server converts 44,100 Hz to 48,000 Hz.")) << text;
    EXPECT_TRUE(contains(text, "choose 44,100 Hz in the format dialog and click OK")) << text;
    std::cout << "[ rate     ] without a request the sink is " << node << "; the report:\n" << text << "\n";
}

// On PipeWire at 48 kHz that also allows 44,100 Hz, as the README's
// setting has it (with-test-server.sh --graph-rate 48000 --also-allow 44100):
// the idle sink shows 48 kHz, but the graph follows the stream's rate once
// it plays. The report claims no conversion before; while playing it names
// the rate the sink runs at, and where that is not the stream's (1.4.2's
// null sink stays at 48 kHz) says that PipeWire converts in front of it,
// with no advice to ask for or allow a rate the graph already runs at.
class PipeWireAllowing44100 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* also = std::getenv("SONIVEX_TEST_ALSO_ALLOWED");
        if (!testing::testServerAvailable() || !testing::testServerIsPipeWire() || also == nullptr ||
            std::strtoul(also, nullptr, 10) != STREAM_RATE_HZ)
            GTEST_SKIP() << "needs PipeWire allowing 44,100 Hz beside its own rate (--also-allow 44100)";
        ASSERT_GT(be_.getNumDevs(), 0u);
    }

    PulseWaveBackend be_;
};

TEST_F(PipeWireAllowing44100, TheReportClaimsNoConversionBeforeAndNamesTheSinksRateWhilePlaying)
{
    OutputPath idle;
    ASSERT_EQ(be_.getOutputPath(NULL_HWAVEOUT, &idle), MMSYSERR_NOERROR);
    const std::string before = ui::outputPathText(idle, fixedPcmFormat());
    EXPECT_FALSE(contains(before, "The server converts")) << before;
    EXPECT_FALSE(contains(before, "would convert")) << before;
    EXPECT_FALSE(contains(before, "reach it unchanged")) << "a prediction that cannot know: " << before;

    Player player(be_, counting);
    ASSERT_TRUE(player.opened());
    ASSERT_TRUE(player.play(JUDGED_AFTER_BUFFERS));
    const SinkNode node = sinkNodeWhilePlaying(player);
    EXPECT_TRUE(node.graphRunsAt(STREAM_RATE_HZ)) << node;
    // The sink's rate comes to the backend in the server's events: it may
    // lag the sink by a moment.
    OutputPath path;
    ASSERT_TRUE(eventually(
        [&] {
            return player.play(1) && be_.getOutputPath(player.handle(), &path) == MMSYSERR_NOERROR &&
                   path.graphRate != OutputPath::GraphRate::NotSeen && path.deviceRateHz == node.formatRateHz;
        },
        ANSWER))
        << "the report says " << path.deviceRateHz << " Hz, PipeWire " << node;
    EXPECT_EQ(path.graphRate, OutputPath::GraphRate::StreamRate);
    const std::string playing = ui::playingOutputPathText(path, fixedPcmFormat());
    expectRateSaid(playing, node.formatRateHz);
    EXPECT_FALSE(contains(playing, "allow 44,100 Hz")) << playing;
    EXPECT_FALSE(contains(playing, "format dialog")) << playing;
    std::cout << "[ rate     ] allowed 44,100 Hz, the sink " << node << ": before playing\n"
              << before << "\nwhile playing\n" << playing << "\n";
}

// On PulseAudio: a null sink of its own per case, the default sink while
// the case plays.
class PulseAudioServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::testServerAvailable() || testing::testServerIsPipeWire())
            GTEST_SKIP() << "needs PulseAudio (with-test-server.sh pulseaudio)";
        server_ = testing::testServerAddress();
    }
    std::string server_;
};

// A null sink loaded as the server's default for as long as the object
// lives; the test sink is the default again after it.
class DefaultNullSink {
public:
    DefaultNullSink(std::string server, const std::string& name, const std::string& options)
        : server_(std::move(server))
    {
        const std::string out = testing::pactl(server_, "load-module module-null-sink sink_name=" + name +
                                                            " channels=2 " + options +
                                                            " sink_properties=device.description=" + name);
        if (out.empty() || !std::isdigit(static_cast<unsigned char>(out[0])))
            return;
        module_ = std::stoul(out);
        testing::pactl(server_, "set-default-sink " + name);
    }
    ~DefaultNullSink()
    {
        if (!module_)
            return;
        testing::pactl(server_, "set-default-sink " + std::string(testing::TEST_SINK));
        testing::pactl(server_, "unload-module " + std::to_string(*module_));
    }
    DefaultNullSink(const DefaultNullSink&) = delete;
    DefaultNullSink& operator=(const DefaultNullSink&) = delete;
    bool loaded() const { return module_.has_value(); }

private:
    std::string server_;
    std::optional<unsigned long> module_;
};

struct PulseSinkCase {
    const char* what;
    std::uint32_t rateHz;
    const char* format;
    bool converts;
};

constexpr PulseSinkCase PULSE_SINKS[] = {
    {"44,100 Hz float32", 44'100, "float32le", false},
    {"48,000 Hz 16-bit", 48'000, "s16le", true},
};

// The report on PulseAudio names the server's resampler and says whether
// the samples change, as the sink's own rate decides; a confirmed rate is
// sent but changes nothing there: the stream opens and plays, the sink
// keeps its rate, and the report says the same, with no advice to use the
// format dialog, which cannot help there.
TEST_F(PulseAudioServer, ReportFollowsTheSinksRateAndTheRequestChangesNothing)
{
    for (const PulseSinkCase& sink : PULSE_SINKS) {
        for (const std::uint32_t requested : {0u, STREAM_RATE_HZ}) {
            SCOPED_TRACE(std::string(sink.what) + (requested != 0 ? ", 44,100 Hz confirmed" : ", no request"));
            const std::string name = "rate" + std::to_string(sink.rateHz) + "-" + std::to_string(requested);
            const DefaultNullSink defaultSink(server_, name,
                                              "rate=" + std::to_string(sink.rateHz) + " format=" + sink.format);
            ASSERT_TRUE(defaultSink.loaded());
            std::string text;
            {
                PulseWaveBackend be;
                ASSERT_GT(be.getNumDevs(), 0u);
                be.requestDeviceRate(requested);
                Player player(be, counting);
                EXPECT_TRUE(player.opened());
                EXPECT_TRUE(player.play(JUDGED_AFTER_BUFFERS));
                OutputPath path;
                EXPECT_TRUE(eventually(
                    [&] {
                        return player.play(1) && be.getOutputPath(player.handle(), &path) == MMSYSERR_NOERROR &&
                               path.device == name;
                    },
                    ANSWER));
                const auto index = testing::sinkInputIndex(be, player.handle());
                EXPECT_TRUE(index.has_value());
                const std::string serverSays = index ? resampleMethodOf(server_, *index) : "";
                const auto view = index ? testing::sinkInputView(server_, *index) : std::nullopt;
                const bool sent = view && view->properties.count("node.force-rate") &&
                                  view->properties.at("node.force-rate") == std::to_string(requested);
                EXPECT_EQ(sent, requested != 0) << "the stream's node.force-rate";
                EXPECT_EQ(path.requestedRateHz, requested);
                EXPECT_EQ(path.deviceRateHz, sink.rateHz) << "the sink keeps its rate";
                EXPECT_EQ(path.deviceFormat, sink.format);
                EXPECT_EQ(path.graphRate, OutputPath::GraphRate::NotSeen);
                EXPECT_EQ(path.resampleMethod, serverSays);
                EXPECT_EQ(path.underruns, 0u);
                text = ui::playingOutputPathText(path, fixedPcmFormat());
                std::cout << "[ pulse    ] " << sink.what << (requested != 0 ? ", 44,100 Hz confirmed" : "")
                          << ": the server's resample method \"" << serverSays << "\", the report's \""
                          << path.resampleMethod << "\"\n";
            }
            EXPECT_EQ(contains(text, "converts"), sink.converts) << text;
            EXPECT_EQ(contains(text, "The 44,100 Hz 16-bit samples reach it unchanged"), !sink.converts) << text;
            EXPECT_EQ(contains(text, "widens the 16-bit samples to 32-bit float"), !sink.converts) << text;
            EXPECT_FALSE(contains(text, "format dialog")) << text;
            EXPECT_EQ(contains(text, "daemon.conf"), sink.converts) << text;
        }
    }
}

} // namespace
} // namespace sonivex::audio
