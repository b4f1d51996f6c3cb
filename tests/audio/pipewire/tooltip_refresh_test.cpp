// The Test button's tooltip follows the server while it shows, end to end:
// the window with the real backend on the run's test server plays, the
// tooltip is shown once, then the graph changes as users change it (the
// stream moved to another sink, the device's sink at half its volume, a
// loopback that carries a virtual sink's sound on to the device) and the
// words on screen must change to the new truth with no further hover. The
// test waits for them; the program is told by the server's events. Each
// case needs one kind of server and builds its own stand-ins (stand_ins.h),
// which go again after it.
#include "form_fixture.h"
#include "stand_ins.h"
#include "test_server.h"

#include "audio/pulse/backend.h"
#include "audio/wave.h"
#include "ui/noiseut1.h"
#include "ui/window_message_port.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace sonivex::audio::pipewire::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::StandIns;

// The route of a stream just started settles within this on a loaded
// machine (route_report_test waits as long).
constexpr int SETTLES_WITHIN_MS = 10'000;
// A change on the server shows in the tooltip within this: the events take
// a few round trips, the window handles the news at once.
constexpr int FOLLOWED_WITHIN_MS = 5'000;
// Once the new words show, the news that may still come is counted for
// this long: a burst of graph events is to give a few refreshes, not one
// per event.
constexpr int QUIET_AFTER_MS = 1'000;
constexpr int MOST_REFRESHES_FOR_ONE_CHANGE = 6;

constexpr char DEVICE[] = "refresh_device";
constexpr char OTHER[] = "refresh_other";
constexpr char VIRTUAL[] = "refresh_virtual";

enum class Server { PipeWire, PulseAudio };

struct FollowCase {
    const char* name;
    Server server;
    // Builds the stand-ins; returns the sink the stream is to play to.
    std::function<std::string(StandIns&)> build;
    // What the tooltip says before the change, once the route settled.
    const char* before;
    // The change, given the stream's sink input.
    std::function<void(StandIns&, const std::string& sinkInput)> change;
    // What it must say after it, and what it must no longer say.
    const char* after;
    const char* gone;
};

void PrintTo(const FollowCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string alsaDevice(StandIns& made)
{
    EXPECT_TRUE(made.alsaSink(DEVICE, "S16LE", 44'100)) << "no ALSA stand-in";
    return DEVICE;
}

std::string nullSink(StandIns& made, const char* name, const std::string& description, bool isVirtual = false)
{
    const std::string properties =
        std::string(isVirtual ? "node.virtual=true " : "") + "device.description=\"" + description + "\"";
    EXPECT_TRUE(made.nullSink(name, properties)) << "no null sink " << name;
    return name;
}

void moveTo(StandIns& made, const std::string& sinkInput, const std::string& sink)
{
    testing::pactl(made.server(), "move-sink-input " + sinkInput + " " + sink);
}

const FollowCase CASES[] = {
    {"OnPipeWireAStreamMovedToAnotherSinkNamesItsRoute", Server::PipeWire,
     [](StandIns& made) {
         nullSink(made, OTHER, "Elsewhere");
         return alsaDevice(made);
     },
     "Route: Sonivex \u2192 Stand-in, ALSA, 44,100 Hz, S16LE",
     [](StandIns& made, const std::string& input) { moveTo(made, input, OTHER); },
     "Route: Sonivex \u2192 Elsewhere (leads nowhere)", "Stand-in"},
    {"OnPipeWireTheDevicesSinkAtHalfItsVolumeReadsScaled", Server::PipeWire, alsaDevice,
     "The 44,100 Hz 16-bit samples reach it unchanged",
     [](StandIns& made, const std::string&) {
         testing::pactl(made.server(), std::string("set-sink-volume ") + DEVICE + " 50%");
     },
     "After the monitor of Stand-in, the samples are scaled by \u221218.1 dB",
     "every step the graph shows keeps the samples as they are"},
    {"OnPipeWireALoopbackThatCarriesAVirtualSinkOnNamesTheDevice", Server::PipeWire,
     [](StandIns& made) {
         alsaDevice(made);
         return nullSink(made, VIRTUAL, "Virtual Sink", true);
     },
     "Route: Sonivex \u2192 Virtual Sink (leads nowhere)",
     [](StandIns& made, const std::string&) {
         std::string said;
         EXPECT_TRUE(made.module(std::string("module-loopback source=") + VIRTUAL + ".monitor sink=" + DEVICE, &said))
             << said;
     },
     "\u2192 Stand-in, ALSA, 44,100 Hz, S16LE", "(leads nowhere)"},
    {"OnPulseAudioAStreamMovedToAnotherSinkNamesIt", Server::PulseAudio,
     [](StandIns& made) {
         nullSink(made, OTHER, "Elsewhere");
         return nullSink(made, DEVICE, "First");
     },
     "First", [](StandIns& made, const std::string& input) { moveTo(made, input, OTHER); }, "Elsewhere",
     "First"},
    {"OnPulseAudioTheSinkAtHalfItsVolumeIsSaid", Server::PulseAudio,
     [](StandIns& made) { return nullSink(made, DEVICE, "First"); }, "First",
     [](StandIns& made, const std::string&) {
         testing::pactl(made.server(), std::string("set-sink-volume ") + DEVICE + " 50%");
     },
     "The device's own volume is at 50 %", "reach it unchanged, apart from"},
};

// Counts the news of a path change that reaches the window.
class NewsCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == ui::WindowMessageEvent::eventType() &&
            static_cast<ui::WindowMessageEvent*>(e)->message.msg == MM_WOM_PATHCHANGED)
            ++count;
        return false;
    }
    int count = 0;
};

QString plain(const QString& rich)
{
    QTextDocument document;
    document.setHtml(rich);
    return document.toPlainText();
}

class TooltipFollowsTheServer : public ui::testing::FormTest, public ::testing::WithParamInterface<FollowCase> {
protected:
    void SetUp() override
    {
        if (!testing::testServerAvailable())
            GTEST_SKIP() << "no test server (with-test-server.sh)";
        const bool onPipeWire = testing::testServerIsPipeWire();
        if (onPipeWire != (GetParam().server == Server::PipeWire))
            GTEST_SKIP() << "needs " << (onPipeWire ? "PulseAudio" : "PipeWire") << " as the test server";
        const char* graph = std::getenv("SONIVEX_TEST_GRAPH_RATE");
        if (onPipeWire && (graph == nullptr || std::strtoul(graph, nullptr, 10) != 44'100))
            GTEST_SKIP() << "needs the graph at 44,100 Hz (--graph-rate 44100)";
        made_.emplace(testing::testServerAddress());
        made_->setDefaultSink(GetParam().build(*made_));
        backend_.emplace();
        setWaveBackend(&*backend_);
    }

    ~TooltipFollowsTheServer() override
    {
        // The stream goes with the window, before the stand-ins it plays to.
        form.reset();
        setWaveBackend(nullptr);
        backend_.reset();
        made_.reset();
    }

    QPushButton* testButton() { return control<QPushButton>("btn_noiseOnOff"); }

    // Hovers over Test: the tooltip's words, plain; empty for none.
    QString hover()
    {
        // Away and back, as the mouse goes.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(testButton(), &leave);
        QToolTip::hideText();
        EXPECT_TRUE(ui::testing::waitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = testButton()->rect().center();
        QHelpEvent e(QEvent::ToolTip, at, testButton()->mapToGlobal(at));
        QCoreApplication::sendEvent(testButton(), &e);
        return QToolTip::isVisible() ? plain(QToolTip::text()) : QString();
    }

    // What shows now, with no hover.
    static QString showing() { return QToolTip::isVisible() ? plain(QToolTip::text()) : QString(); }

    std::optional<StandIns> made_;
    std::optional<PulseWaveBackend> backend_;
};

TEST_P(TooltipFollowsTheServer, TheWordsOnScreenChangeToTheNewTruthWithNoHover)
{
    const FollowCase& c = GetParam();
    showAndActivate();
    testButton()->click();
    ASSERT_EQ(testButton()->text(), "&Test_ON") << "the signal did not start";
    QString text;
    EXPECT_TRUE(ui::testing::waitUntil(
        [&] {
            text = hover();
            return text.contains(QString::fromUtf8(c.before));
        },
        SETTLES_WITHIN_MS))
        << "before the change the tooltip read:\n"
        << text.toStdString();
    std::cout << "[ before   ] " << c.name << ":\n" << text.toStdString() << "\n";
    const std::optional<std::string> sinkInput = made_->sinkInputWith("application.name = \"Sonivex\"");
    ASSERT_TRUE(sinkInput) << "no sink input of the window's stream";

    NewsCounter news;
    form->installEventFilter(&news);
    const auto changedAt = Clock::now();
    c.change(*made_, *sinkInput);
    const bool followed = ui::testing::waitUntil(
        [&] {
            text = showing();
            return text.contains(QString::fromUtf8(c.after)) && !text.contains(QString::fromUtf8(c.gone));
        },
        FOLLOWED_WITHIN_MS);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changedAt);
    EXPECT_TRUE(followed) << "the tooltip on screen did not follow the change; it read:\n" << text.toStdString();
    const int untilShown = news.count;
    QTest::qWait(QUIET_AFTER_MS);
    form->removeEventFilter(&news);
    EXPECT_GE(untilShown, 1);
    EXPECT_LE(news.count, MOST_REFRESHES_FOR_ONE_CHANGE) << "the news of one change was not coalesced";
    EXPECT_TRUE(showing().contains(QString::fromUtf8(c.after))) << "the words did not stay:\n"
                                                                 << showing().toStdString();
    std::cout << "[ after    ] " << c.name << ": " << (followed ? "followed in " : "not followed after ") << took.count()
              << " ms (pactl's own run included), "
              << untilShown << " news until then, " << news.count << " in all:\n"
              << text.toStdString() << "\n";
    testButton()->click();
}

INSTANTIATE_TEST_SUITE_P(Change, TooltipFollowsTheServer, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonivex::audio::pipewire::test
