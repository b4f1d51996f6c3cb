// Where the window reports the output path: the Test button's tooltip while
// a signal plays, asked of the device at the moment it is shown, and the
// format chooser's line, wired as the program wires it.
#include "form_fixture.h"
#include "forwarding_backend.h"
#include "when_modal.h"

#include "ui/format_chooser.h"
#include "ui/output_path_query.h"
#include "ui/output_path_text.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace sonivex::ui::testing {
namespace {

// Describes a device at 48,000 Hz in 32-bit float, so a 44,100 Hz stream has to be converted. Only
// the name and the underrun count vary, which lets a test tell one report from the next.
audio::OutputPath convertingPath(const char* device, std::uint32_t underruns)
{
    audio::OutputPath path;
    path.server = "PulseAudio (on PipeWire 0.3.65)";
    path.onPipeWire = true;
    path.device = device;
    path.deviceRateHz = 48'000;
    path.deviceFormat = "float32le";
    path.playing = true;
    path.underruns = underruns;
    return path;
}

class OutputPathReportTest : public FormTest {
protected:
    QPushButton* button() { return control<QPushButton>("btn_noiseOnOff"); }
    void pressTest() { QTest::mouseClick(button(), Qt::LeftButton); }

    // Hovers long enough for a tooltip: what it shows, empty for none.
    QString toolTip()
    {
        // A tooltip left over from an earlier call would be read as this call's answer, so it has
        // to be gone before the event is sent.
        QToolTip::hideText();
        EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = button()->rect().center();
        QHelpEvent e(QEvent::ToolTip, at, button()->mapToGlobal(at));
        // sendEvent returns only after the button has handled the event, so the next line can read
        // the result without waiting.
        QCoreApplication::sendEvent(button(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(OutputPathReportTest, WhilePlayingTheTestButtonsTooltipReportsThePathAsItIsNow)
{
    showAndActivate();
    device.setOutputPath(convertingPath("Built-in Audio Analog Stereo", 0));
    // The device already has a path to give here, so the empty result comes from nothing playing,
    // not from a missing path.
    EXPECT_EQ(toolTip(), QString()) << "nothing plays yet";

    pressTest();
    deliverPosted();
    QString shown = toolTip();
    EXPECT_TRUE(shown.contains("Built-in Audio Analog Stereo")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("The server converts 44,100 Hz")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("ran out of data 0 times")) << shown.toStdString();
    EXPECT_TRUE(Qt::mightBeRichText(shown)) << "rich text, which wraps";
    EXPECT_FALSE(shown.contains(QChar::Nbsp)) << "spaces a line may break at";

    // Moved to another device, and three underruns since: the next look shows it.
    device.setOutputPath(convertingPath("USB DAC", 3));
    // Test is not pressed again in between: the new name and count can only come from asking the
    // device on this hover.
    shown = toolTip();
    EXPECT_TRUE(shown.contains("USB DAC")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("Built-in Audio")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("ran out of data 3 times")) << shown.toStdString();
    // WhiteSpaceNormal keeps ordinary spaces, where WhiteSpacePre would make them non-breaking and
    // keep the tooltip from wrapping.
    EXPECT_EQ(shown, Qt::convertFromPlainText(
                         QString::fromStdString(playingOutputPathText(convertingPath("USB DAC", 3),
                                                                      audio::fixedPcmFormat()) +
                                                "\n" + PATH_CHECK_HINT),
                         Qt::WhiteSpaceNormal));

    // A device that cannot say where its samples go.
    device.loseDevice(audio::LostQueue::Kept);
    EXPECT_TRUE(toolTip().contains(QString::fromLatin1(OUTPUT_PATH_UNKNOWN_TEXT)));
    device.restoreDevice();

    // Checked before deliverPosted(), so the tooltip must already be gone while the stream's
    // closing notifications are still waiting.
    pressTest(); // stop: the request is gone at once
    EXPECT_EQ(toolTip(), QString());
    deliverPosted();
}

TEST_F(OutputPathReportTest, NoTooltipAfterAFailedStart)
{
    showAndActivate();
    device.setOutputPath(convertingPath("Built-in Audio Analog Stereo", 0));
    // The caption reads &Test_ON even after the failed open, so it cannot serve as the sign that a
    // signal plays; the tooltip must stay empty regardless.
    device.failNextOpen();
    pressTest();
    EXPECT_EQ(button()->text(), "&Test_ON");
    EXPECT_EQ(toolTip(), QString());
}

TEST_F(OutputPathReportTest, TheChooserAtActivationReportsThePathOfTheDeviceAStartWouldUse)
{
    // Has to be in place before showAndActivate(), because the device check at activation is what
    // calls the chooser.
    ScopedFormatChooser installed;
    const audio::OutputPath path = convertingPath("Built-in Audio Analog Stereo", 0);
    device.setOutputPath(path);
    QString line;
    whenModalShown([&line](QWidget* shown) {
        if (auto* l = shown->findChild<QLabel*>(CHOOSER_OUTPUT_PATH_LINE))
            line = l->text();
        QTest::keyClick(shown, Qt::Key_Return);
    });
    showAndActivate();
    // If the dialog has no such label, line stays empty and this wait fails, instead of an empty
    // text being compared below.
    ASSERT_TRUE(waitUntil([&line] { return !line.isEmpty(); }));
    EXPECT_EQ(line.toStdString(), outputPathText(path, audio::fixedPcmFormat()));
}

// The route past the first sink, in its line and its verdict, where the
// listener and a screen reader read the report: the tooltip's text and the
// chooser's line by its accessible name.
TEST_F(OutputPathReportTest, TheRouteIsInTheTooltipAndInTheChoosersLineAsAScreenReaderReadsIt)
{
    const std::string line = "Sonivex \u2192 Virtual Sink \u2192 loopback-1-12 \u2192 Stand-in, ALSA, 44,100 Hz, S16LE";
    audio::OutputPath path = convertingPath("Virtual Sink", 0);
    // With the device and the graph both at the stream's rate, no conversion is left to report, so
    // the verdict can only come from the scaling in the route.
    path.deviceRateHz = 44'100;
    path.graphRate = audio::OutputPath::GraphRate::StreamRate;
    audio::OutputPath::Route route;
    route.line = line;
    route.end = "Stand-in";
    route.lastTapSource = "standin.monitor";
    route.changedBeforeTap = true;
    route.beforeTap = {"At loopback-1-12, the samples are scaled by \u221218.1 dB."};
    // The steps after the monitor keep the samples, yet the verdict must still be a change: one
    // changing hop before it is enough.
    route.unchangedAfterTap = true;
    path.route = route;
    device.setOutputPath(path);

    ScopedFormatChooser installed;
    QString name;
    whenModalShown([&name](QWidget* shown) {
        if (auto* l = shown->findChild<QLabel*>(CHOOSER_OUTPUT_PATH_LINE))
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(l))
                name = a->text(QAccessible::Name);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    showAndActivate();
    ASSERT_TRUE(waitUntil([&name] { return !name.isEmpty(); }));
    EXPECT_TRUE(name.contains(QString::fromStdString("Route: " + line))) << name.toStdString();
    EXPECT_TRUE(name.contains("The samples do not reach Stand-in unchanged:")) << name.toStdString();

    path.playing = true;
    device.setOutputPath(path);
    pressTest();
    deliverPosted();
    const QString shown = toolTip();
    QTextDocument plain;
    // The tooltip is rich text, so it is read back as plain text before sentences are looked for;
    // markup or escapes could otherwise split them.
    plain.setHtml(shown);
    EXPECT_TRUE(plain.toPlainText().contains(QString::fromStdString("Route: " + line))) << shown.toStdString();
    EXPECT_TRUE(plain.toPlainText().contains("At loopback-1-12, the samples are scaled by")) << shown.toStdString();
    EXPECT_FALSE(plain.toPlainText().contains("reach it unchanged")) << shown.toStdString();
    pressTest();
    deliverPosted();
}

// Names the handle it was asked about as the device, so a test sees which.
class HandleNamingPaths final : public audio::testing::ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;
    audio::MMRESULT getOutputPath(audio::HWAVEOUT h, audio::OutputPath* p) override
    {
        // The real answer is fetched first and only a successful one is renamed, so errors pass
        // through as they are. Handle 5 would come back as "open 5".
        const audio::MMRESULT r = ForwardingBackend::getOutputPath(h, p);
        if (r == audio::MMSYSERR_NOERROR)
            p->device = h == audio::NULL_HWAVEOUT ? "next" : "open " + std::to_string(h);
        return r;
    }
};

TEST_F(OutputPathReportTest, TheChoosersSourceAsksForTheOpenStreamWhileOneIsHeld)
{
    HandleNamingPaths naming(device);
    audio::setWaveBackend(&naming);
    showAndActivate();
    const auto deviceNamed = [] {
        const auto path = streamOrNextOutputPath();
        return path ? path->device : std::string("(none)");
    };
    EXPECT_EQ(deviceNamed(), "next");
    pressTest();
    deliverPosted();
    EXPECT_EQ(deviceNamed(), "open " + std::to_string(noiseut1::state().stream.hWaveOut));
    pressTest();
    // After the stop, the handle is expected to be null only once a buffer has played and posted
    // events have been delivered twice.
    device.playNextBuffer();
    deliverPosted();
    deliverPosted();
    EXPECT_EQ(noiseut1::state().stream.hWaveOut, audio::NULL_HWAVEOUT);
    EXPECT_EQ(deviceNamed(), "next");
    form.reset();
    deliverPosted();
    EXPECT_EQ(deviceNamed(), "(none)") << "no window, no stream to ask about";
    // naming lives on this test's stack, so the fixture's device must be installed again before it
    // goes. An ASSERT added above could return early and skip this.
    audio::setWaveBackend(&device);
}

} // namespace
} // namespace sonivex::ui::testing
