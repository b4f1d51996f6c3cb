/*
 * Answers the audio layer's format chooser call with a modal Qt dialog. ScopedFormatChooser
 * installs runFormatChooser together with a source that reports the output path. On a call,
 * runFormatChooser settles which row to start on, asks the source once, runs the dialog and copies
 * the confirmed format into the caller's struct. The source is shared static state, while the path
 * it returns is kept in the dialog, so both text lines describe the moment the dialog was opened.
 */
#include "ui/format_chooser.h"

#include "ui/confirm_text.h"
#include "ui/output_path_query.h"
#include "ui/output_path_text.h"
#include "ui/pcm_formats.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sonivex::ui {

namespace {

// Empty until setFormatChooserReport fills it, so it has to be tested before it is called.
OutputPathSource& outputPathSource()
{
    static OutputPathSource source;
    return source;
}

QString outputPathReport(const std::optional<audio::OutputPath>& path)
{
    if (!path)
        return QString::fromLatin1(OUTPUT_PATH_UNKNOWN_TEXT);
    return QString::fromStdString(outputPathText(*path, audio::fixedPcmFormat()));
}

QLabel* wrappedLine(QWidget* parent, const char* name)
{
    auto* line = new QLabel(parent);
    line->setObjectName(QString::fromLatin1(name));
    // Plain text, so that Qt does not guess from the content that it is rich text.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // So the setting names it gives can be copied.
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

// Qt cannot ask the window manager for its title font; the desktop's title
// font set bold (as most window managers draw titles) errs on the wide side.
int titleBarWidth(const QString& title)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + TITLE_BAR_BUTTONS_ROOM_PX;
}

class FormatChooserDialog final : public QDialog {
public:
    FormatChooserDialog(QWidget* owner, const QString& title, std::vector<audio::WaveFormatEx> formats,
                        std::size_t selected, std::optional<audio::OutputPath> path)
        : QDialog(owner), formats_(std::move(formats)), path_(std::move(path))
    {
        setWindowTitle(title);
        setModal(true);
        setMinimumWidth(titleBarWidth(title));

        auto* formatBox = new QComboBox(this);
        formatBox->setObjectName(QString::fromLatin1(CHOOSER_FORMAT_BOX));
        formatBox->addItem(QString::fromLatin1(CHOOSER_FORMAT_PCM));

        attributes_ = new QComboBox(this);
        attributes_->setObjectName(QString::fromLatin1(CHOOSER_ATTRIBUTES_BOX));
        // Row i of the box stands for formats_[i]. chosen() relies on this, so neither may be
        // sorted or filtered without the other.
        for (const audio::WaveFormatEx& f : formats_)
            attributes_->addItem(QString::fromStdString(attributesText(f)));
        attributes_->setCurrentIndex(static_cast<int>(selected));

        auto* fields = new QFormLayout;
        fields->addRow(tr("&Format:"), formatBox);
        fields->addRow(tr("&Attributes:"), attributes_);

        auto* outputPath = wrappedLine(this, CHOOSER_OUTPUT_PATH_LINE);
        outputPath->setText(outputPathReport(path_));
        confirm_ = wrappedLine(this, CHOOSER_CONFIRM_LINE);
        // Called by hand because the starting row was selected before the connection below exists.
        // It needs attributes_ filled and confirm_ created.
        showConfirmEffect();
        connect(attributes_, &QComboBox::currentIndexChanged, this, [this] {
            showConfirmEffect();
            // The new text may wrap to a different number of lines, so the height is worked out
            // again for the width the dialog has now.
            resize(width(), heightForWidth(width()));
        });

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(fields);
        layout->addWidget(outputPath);
        layout->addWidget(confirm_);
        layout->addWidget(buttons);
        attributes_->setFocus();

        // The wrapped line's height depends on the width; left to itself the
        // dialog takes the height for its narrower hint and shows a gap.
        const int width = std::max(minimumWidth(), sizeHint().width());
        resize(width, heightForWidth(width));
    }

    // A box without rows has index -1, for which at() throws std::out_of_range instead of reading
    // past the list.
    audio::WaveFormatEx chosen() const { return formats_.at(static_cast<std::size_t>(attributes_->currentIndex())); }

private:
    void showConfirmEffect()
    {
        confirm_->setText(QString::fromStdString(confirmText(path_, chosen().nSamplesPerSec, audio::fixedPcmFormat())));
    }

    std::vector<audio::WaveFormatEx> formats_;
    std::optional<audio::OutputPath> path_;
    QComboBox* attributes_ = nullptr;
    QLabel* confirm_ = nullptr;
};

} // namespace

void setFormatChooserReport(OutputPathSource source)
{
    outputPathSource() = std::move(source);
}

audio::MMRESULT runFormatChooser(audio::FormatChoose* fc)
{
    std::vector<audio::WaveFormatEx> formats = offeredPcmFormats();
    // The starting row falls back in steps: the caller's format if the flag is set and the list
    // has it, then the fixed PCM format, then row 0.
    std::optional<std::size_t> selected;
    if (fc->fdwStyle & audio::ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT)
        selected = findFormat(formats, *fc->pwfx);
    if (!selected)
        selected = findFormat(formats, audio::fixedPcmFormat());

    // `selected` is an index, so it stays valid when the list is moved into the dialog. hwndOwner
    // must hold a QWidget pointer or null.
    FormatChooserDialog dialog(static_cast<QWidget*>(fc->hwndOwner),
                               QString::fromUtf8(fc->pszTitle ? fc->pszTitle : ""), std::move(formats),
                               selected.value_or(0), outputPathSource() ? outputPathSource()() : std::nullopt);
    // Leaves before anything is written, so after a cancel *pwfx still holds what the caller put
    // there.
    if (dialog.exec() != QDialog::Accepted)
        return audio::ACMERR_CANCELED;
    const audio::WaveFormatEx chosen = dialog.chosen();
    // pwfx must point at room for a whole WaveFormatEx, even when the flag is not set and its
    // content is not read above.
    std::memcpy(fc->pwfx, &chosen, sizeof chosen);
    return audio::MMSYSERR_NOERROR;
}

ScopedFormatChooser::ScopedFormatChooser()
{
    audio::setFormatChooser(runFormatChooser);
    setFormatChooserReport(streamOrNextOutputPath);
}

// Clears both hooks rather than restoring earlier ones, so two of these must not overlap: the
// first to end would unset the chooser for the other.
ScopedFormatChooser::~ScopedFormatChooser()
{
    setFormatChooserReport(nullptr);
    audio::setFormatChooser(nullptr);
}

} // namespace sonivex::ui
