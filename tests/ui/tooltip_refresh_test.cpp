// The news that the path changed (MM_WOM_PATHCHANGED, posted to the window
// the wave layer watches with) and the Test button's tooltip: a tooltip of
// the button that shows takes the path as it is now, in place; news never
// pops one up, nor keeps one Qt is sending away, nor touches another
// widget's. The virtual device stands in for a server whose graph changed;
// the news is posted as a backend's thread posts it.
#include "form_fixture.h"

#include "ui/output_path_query.h"
#include "ui/output_path_text.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <functional>
#include <optional>
#include <string>

namespace sonivex::ui::testing {
namespace {

audio::OutputPath playingTo(const char* device)
{
    audio::OutputPath path;
    path.server = "PulseAudio (on PipeWire 1.4.2)";
    path.onPipeWire = true;
    path.device = device;
    path.deviceRateHz = 44'100;
    path.deviceFormat = "s16le";
    path.graphRate = audio::OutputPath::GraphRate::StreamRate;
    path.playing = true;
    return path;
}

QString plain(const QString& rich)
{
    QTextDocument document;
    document.setHtml(rich);
    return document.toPlainText();
}

class TooltipRefreshTest : public FormTest {
protected:
    QPushButton* button() { return control<QPushButton>("btn_noiseOnOff"); }

    void hover(QWidget* w)
    {
        const QPoint at = w->rect().center();
        QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
        QCoreApplication::sendEvent(w, &e);
    }

    void postNews() { form->callbackWindow()->postMessage(audio::Message{.msg = audio::MM_WOM_PATHCHANGED}); }

    static QString showing() { return QToolTip::isVisible() ? plain(QToolTip::text()) : QString(); }
};

TEST_F(TooltipRefreshTest, NewsOfAPathChangeRefreshesOnlyTheTestButtonsTooltipThatShows)
{
    enum class Shown { TestButton, TestButtonLeft, OtherWidget, Nothing };
    struct Case {
        const char* name;
        Shown shown;
        // What the device says once the news is posted.
        std::function<void(audio::VirtualWaveDevice&)> change;
        // The tooltip's text after the news; nothing: no tooltip.
        std::optional<QString> expected;
    };
    const auto asShown = [](const std::string& report) {
        return Qt::convertFromPlainText(QString::fromStdString(report + "\n" + PATH_CHECK_HINT), Qt::WhiteSpaceNormal);
    };
    const QString otherTip = QStringLiteral("the level bar's own");
    const Case cases[] = {
        {"moved to another device", Shown::TestButton,
         [](audio::VirtualWaveDevice& d) { d.setOutputPath(playingTo("Elsewhere")); },
         asShown(playingOutputPathText(playingTo("Elsewhere"), audio::fixedPcmFormat()))},
        // Qt sends it away a moment after the mouse leaves; news then must
        // not keep it.
        {"the mouse just left the button", Shown::TestButtonLeft,
         [](audio::VirtualWaveDevice& d) { d.setOutputPath(playingTo("Elsewhere")); },
         std::nullopt},
        {"no tooltip showing", Shown::Nothing,
         [](audio::VirtualWaveDevice& d) { d.setOutputPath(playingTo("Elsewhere")); },
         std::nullopt},
        {"the level bar's tooltip showing", Shown::OtherWidget,
         [](audio::VirtualWaveDevice& d) { d.setOutputPath(playingTo("Elsewhere")); },
         otherTip},
        // Last: a device lost keeps the stream's buffers.
        {"the path no longer known", Shown::TestButton,
         [](audio::VirtualWaveDevice& d) { d.loseDevice(audio::LostQueue::Kept); },
         asShown(OUTPUT_PATH_UNKNOWN_TEXT)},
    };
    showAndActivate();
    auto* bar = control<QSlider>("tb_level");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.setOutputPath(playingTo("Built-in Audio"));
        QTest::mouseClick(button(), Qt::LeftButton);
        deliverPosted();
        ASSERT_EQ(button()->text(), "&Test_ON");
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        if (c.shown == Shown::TestButton || c.shown == Shown::TestButtonLeft) {
            hover(button());
            ASSERT_TRUE(showing().contains("Built-in Audio")) << showing().toStdString();
            if (c.shown == Shown::TestButtonLeft) {
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(button(), &leave);
            }
        } else if (c.shown == Shown::OtherWidget) {
            QToolTip::showText(bar->mapToGlobal(bar->rect().center()), otherTip, bar);
        }
        c.change(device);
        postNews();
        deliverPosted();
        if (c.expected)
            EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), *c.expected);
        else
            EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); })) << showing().toStdString();
        QToolTip::hideText();
        if (device.isLost())
            break;
        QTest::mouseClick(button(), Qt::LeftButton);
        device.playNextBuffer();
        deliverPosted();
        deliverPosted();
        ASSERT_EQ(noiseut1::state().stream.hWaveOut, audio::NULL_HWAVEOUT);
    }
}

} // namespace
} // namespace sonivex::ui::testing
