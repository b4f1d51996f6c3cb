// The format chooser: the formats it offers and how it names them, and the
// dialog itself driven as a user would.
#include "ui/format_chooser.h"
#include "ui/confirm_text.h"
#include "ui/output_path_text.h"
#include "ui/pcm_formats.h"

#include "ui/window_texts.h"
#include "when_modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

namespace sonivex::ui {
namespace {

// The expected numbers are written out instead of computed, so the test does not repeat the
// formula it checks.
struct FormatRow {
    std::uint32_t rate;
    std::uint16_t bits;
    std::uint16_t channels;
    // Channels times bytes per sample: 2 channels of 16 bits make 4.
    std::uint16_t blockAlign;
    // Rate times block alignment: 44,100 times 4 is 176,400.
    std::uint32_t bytesPerSecond;
    const char* text;
};

const FormatRow FORMATS[] = {
    {8'000, 8, 1, 1, 8'000, "8,000 Hz, 8 Bit, Mono"},
    {11'025, 16, 1, 2, 22'050, "11,025 Hz, 16 Bit, Mono"},
    {22'050, 8, 2, 2, 44'100, "22,050 Hz, 8 Bit, Stereo"},
    {44'100, 16, 2, 4, 176'400, "44,100 Hz, 16 Bit, Stereo"},
    {48'000, 16, 2, 4, 192'000, "48,000 Hz, 16 Bit, Stereo"},
};

TEST(PcmFormats, RecordsWorkOutAlignmentAndByteRateAndNameTheAttributes)
{
    for (const FormatRow& row : FORMATS) {
        SCOPED_TRACE(row.text);
        const audio::WaveFormatEx f = pcmFormat(row.rate, row.bits, row.channels);
        EXPECT_EQ(f.wFormatTag, audio::WAVE_FORMAT_PCM);
        EXPECT_EQ(f.nChannels, row.channels);
        EXPECT_EQ(f.nSamplesPerSec, row.rate);
        EXPECT_EQ(f.wBitsPerSample, row.bits);
        EXPECT_EQ(f.nBlockAlign, row.blockAlign);
        EXPECT_EQ(f.nAvgBytesPerSec, row.bytesPerSecond);
        // Plain PCM has no extra bytes behind the record.
        EXPECT_EQ(f.cbSize, 0);
        EXPECT_EQ(attributesText(f), row.text);
    }
    const audio::WaveFormatEx fixed = audio::fixedPcmFormat();
    EXPECT_TRUE(sameFormat(pcmFormat(44'100, 16, 2), fixed));
}

TEST(PcmFormats, EveryRateSizeAndChannelCountIsOfferedOnce)
{
    const auto offered = offeredPcmFormats();
    EXPECT_EQ(offered.size(), OFFERED_RATES_HZ.size() * OFFERED_BITS.size() * OFFERED_CHANNELS.size());
    // A format listed twice could be found at only one of its two places, so the other index would
    // fail. Together with the size, this shows that no combination is missing or repeated.
    for (std::size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(findFormat(offered, offered[i]), i);
    EXPECT_TRUE(findFormat(offered, audio::fixedPcmFormat()).has_value());
    EXPECT_FALSE(findFormat(offered, pcmFormat(96'000, 24, 2)).has_value());
}

// The record the chooser writes into, with guard bytes behind it.
struct Target {
    audio::WaveFormatEx format;
    std::array<std::uint8_t, 8> guard;
};

// Holds the request given to the chooser and what its dialog showed. A test changes the request if
// it needs to, calls run() with the user's actions, and then checks the result, the record and the
// values noted while the dialog was open.
class ChooserDialogTest : public ::testing::Test {
protected:
    ChooserDialogTest()
    {
        owner.setGeometry(245, 99, 270, 260);
        owner.show();
        // The pattern goes over the whole target first and the format is then written over its
        // front, which leaves 0xA5 in the guard. The other order would destroy the format.
        std::memset(&target, 0xA5, sizeof target);
        target.format = audio::fixedPcmFormat();
        fc.cbStruct = sizeof fc;
        // Asks the chooser to start on the format already in the record, which the tests of the
        // first selection rely on.
        fc.fdwStyle = audio::ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
        fc.hwndOwner = static_cast<QWidget*>(&owner);
        fc.pwfx = &target.format;
        fc.cbwfx = sizeof(audio::WaveFormatEx);
        fc.pszTitle = FORMAT_CHOOSER_TITLE.data();
    }

    // The report source is set through a free function and would outlast this test, so it is taken
    // away for the next one.
    ~ChooserDialogTest() override { setFormatChooserReport(nullptr); }

    // Runs the chooser; `drive` gets the open dialog.
    audio::MMRESULT run(std::function<void(QDialog*)> drive)
    {
        // Arranged before the chooser is called, because that call returns only once the dialog is
        // closed. For the same reason drive has to close the dialog.
        whenModalShown([this, drive](QWidget* shown) {
            auto* dialog = qobject_cast<QDialog*>(shown);
            if (!dialog) {
                // Closed before the failure is reported, or its modal loop would go on and the
                // test would hang.
                shown->close();
                FAIL() << "the modal window is not a dialog";
            }
            // What the dialog shows is copied now, as it cannot be relied on to exist after run()
            // returns.
            title = dialog->windowTitle();
            parent = dialog->parentWidget();
            modal = dialog->isModal();
            auto* attributes = dialog->findChild<QComboBox*>(CHOOSER_ATTRIBUTES_BOX);
            auto* format = dialog->findChild<QComboBox*>(CHOOSER_FORMAT_BOX);
            ASSERT_NE(attributes, nullptr);
            ASSERT_NE(format, nullptr);
            shownAttributes = attributes->currentText();
            shownFormat = format->currentText();
            width = dialog->width();
            if (auto* line = dialog->findChild<QLabel*>(CHOOSER_OUTPUT_PATH_LINE)) {
                pathLine = line->text();
                pathLineWraps = line->wordWrap();
                // Compared with the bottom edge of the attributes box, so an overlap fails as well
                // as a line placed above it.
                pathLineBelowTheBoxes = line->isVisible() && line->y() > attributes->geometry().bottom();
                // Height given minus height the wrapped text needs at this width: 0 is an exact
                // fit, a negative number means text cut off, a positive one a gap.
                pathLineSpareHeight = line->height() - line->heightForWidth(line->width());
            }
            // Comes last because it closes the dialog, and with it ends the chance to read
            // anything from it.
            drive(dialog);
        });
        return runFormatChooser(&fc);
    }

    // Fails if anything was written past the end of the format record.
    bool guardIntact() const
    {
        for (std::uint8_t b : target.guard)
            if (b != 0xA5)
                return false;
        return true;
    }

    QWidget owner;
    Target target;
    audio::FormatChoose fc;
    QString title, shownAttributes, shownFormat, pathLine;
    QWidget* parent = nullptr;
    bool modal = false;
    int width = 0;
    bool pathLineWraps = false;
    bool pathLineBelowTheBoxes = false;
    // Starts at -1, so a dialog without the line cannot pass for one that fits exactly.
    int pathLineSpareHeight = -1;
};

TEST_F(ChooserDialogTest, OpensModallyOverTheOwnerOnTheGivenFormatAndConfirmsAnother)
{
    const audio::MMRESULT result = run([](QDialog* d) {
        d->findChild<QComboBox*>(CHOOSER_ATTRIBUTES_BOX)->setCurrentText("22,050 Hz, 8 Bit, Mono");
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, audio::MMSYSERR_NOERROR);
    EXPECT_EQ(title.toStdString(), FORMAT_CHOOSER_TITLE);
    EXPECT_EQ(parent, &owner);
    EXPECT_TRUE(modal);
    EXPECT_EQ(shownFormat, "PCM");
    EXPECT_EQ(shownAttributes, "44,100 Hz, 16 Bit, Stereo");
    // The record must hold the new choice in full, with alignment and byte rate worked out again
    // and not left from the old format.
    EXPECT_TRUE(sameFormat(target.format, pcmFormat(22'050, 8, 1)));
    EXPECT_TRUE(guardIntact());
}

TEST_F(ChooserDialogTest, StartsOnAnotherFormatWhenThatIsWhatTheRecordHolds)
{
    // A start other than the fixed format shows that the first selection comes from the record and
    // is not built in. OK without a change must then give the same format back.
    target.format = pcmFormat(8'000, 8, 1);
    EXPECT_EQ(run([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }), audio::MMSYSERR_NOERROR);
    EXPECT_EQ(shownAttributes, "8,000 Hz, 8 Bit, Mono");
    EXPECT_TRUE(sameFormat(target.format, pcmFormat(8'000, 8, 1)));
}

TEST_F(ChooserDialogTest, CancelOrCloseReturnsNonZeroAndLeavesTheRecord)
{
    const std::function<void(QDialog*)> ways[] = {
        [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](QDialog* d) { d->close(); },
    };
    for (const auto& way : ways) {
        const audio::MMRESULT result = run([&way](QDialog* d) {
            // The selection is moved before leaving, so a chooser that wrote into the record on
            // selection instead of on OK could be noticed.
            d->findChild<QComboBox*>(CHOOSER_ATTRIBUTES_BOX)->setCurrentIndex(0);
            way(d);
        });
        EXPECT_EQ(result, audio::ACMERR_CANCELED);
        EXPECT_TRUE(sameFormat(target.format, audio::fixedPcmFormat()));
        EXPECT_TRUE(guardIntact());
    }
}

TEST_F(ChooserDialogTest, IsWideEnoughForTheWindowManagerToShowTheWholeTitle)
{
    const QFontMetrics titleFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    // The doubled title shows that the width follows the text and is not a constant that happens
    // to suit the usual title.
    const std::string longer = std::string(FORMAT_CHOOSER_TITLE) + " " +
                               std::string(FORMAT_CHOOSER_TITLE);
    for (const std::string& t : {std::string(FORMAT_CHOOSER_TITLE), longer}) {
        // The request holds only a pointer, which stays valid because t lives until the chooser
        // has returned.
        fc.pszTitle = t.c_str();
        run([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
        SCOPED_TRACE(t);
        // Measured in the title bar's font, which may differ from the dialog's, with room added
        // for the buttons beside the title.
        EXPECT_GE(width, titleFont.horizontalAdvance(QString::fromStdString(t)) + TITLE_BAR_BUTTONS_ROOM_PX);
    }
}

TEST_F(ChooserDialogTest, ALineUnderTheBoxesReportsTheOutputPathItIsGiven)
{
    audio::OutputPath path;
    path.onPipeWire = true;
    path.device = "Built-in Audio Analog Stereo";
    path.deviceRateHz = 48'000;
    path.deviceFormat = "float32le";

    struct Case {
        const char* name;
        // A missing source and a source that returns nothing are different inputs, but must lead
        // to the same text.
        OutputPathSource source;
        QString expected;
    };
    const Case cases[] = {
        {"nothing given", nullptr, QString::fromLatin1(OUTPUT_PATH_UNKNOWN_TEXT)},
        {"the source knows nothing", [] { return std::optional<audio::OutputPath>(); },
         QString::fromLatin1(OUTPUT_PATH_UNKNOWN_TEXT)},
        {"a path", [path] { return std::optional(path); },
         QString::fromStdString(outputPathText(path, audio::fixedPcmFormat()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFormatChooserReport(c.source);
        // run() sets this only if it finds the line. The first two cases expect the same text, so
        // a value left over from the first could hide a missing line in the second.
        pathLine.clear();
        run([](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
        EXPECT_EQ(pathLine, c.expected);
        EXPECT_TRUE(pathLineWraps);
        EXPECT_TRUE(pathLineBelowTheBoxes);
        // Its lines fit it: cut off, or a gap in the dialog, otherwise.
        EXPECT_EQ(pathLineSpareHeight, 0);
    }
    // Reads what the last case left behind, so the case with a path has to stay last in the table.
    EXPECT_TRUE(pathLine.contains("Whether the server will convert 44,100 Hz to 48,000 Hz cannot be told"));
}

// The line above the buttons says what OK does to the device, and follows
// the selection.
TEST_F(ChooserDialogTest, ALineSaysWhatOkWillDoForTheSelectedRate)
{
    audio::OutputPath path;
    path.onPipeWire = true;
    path.deviceRateHz = 48'000;
    setFormatChooserReport([path] { return std::optional(path); });
    QString first, afterMove;
    bool belowTheReport = false;
    run([&](QDialog* d) {
        auto* line = d->findChild<QLabel*>(CHOOSER_CONFIRM_LINE);
        auto* report = d->findChild<QLabel*>(CHOOSER_OUTPUT_PATH_LINE);
        ASSERT_NE(line, nullptr);
        ASSERT_NE(report, nullptr);
        first = line->text();
        belowTheReport = line->isVisible() && line->y() > report->geometry().bottom();
        auto* attributes = d->findChild<QComboBox*>(CHOOSER_ATTRIBUTES_BOX);
        // Looked up by the text the list shows, so the test does not depend on the order of the
        // formats.
        attributes->setCurrentIndex(attributes->findText(QString::fromStdString(attributesText(audio::pcmFormat(48'000, 16, 2)))));
        // Read straight after the selection, with no events handled in between, so the line has to
        // be updated by the change itself.
        afterMove = line->text();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(first.toStdString(), confirmText(path, 44'100, audio::fixedPcmFormat()));
    // Only the chosen rate differs from the line above. The samples stay at 44,100 Hz, as choosing
    // a rate does not change the stream's format.
    EXPECT_EQ(afterMove.toStdString(), confirmText(path, 48'000, audio::fixedPcmFormat()));
    EXPECT_TRUE(belowTheReport);
}

} // namespace
} // namespace sonivex::ui
