/*
 * Puts a text to the user and turns the way the box was closed into a result number. messageBox
 * hands the request to the answerer if one is set; otherwise it builds a Box on the stack, runs it
 * and reads the outcome. The close box is checked before the clicked button, because Qt names the
 * Escape button for both.
 */
#include "ui/message_box.h"

#include "ui/qt_text.h"

#include "ui/application_title.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <utility>

namespace sonivex::ui {

namespace {

BoxAnswerer g_answerer; // UI thread only

// QMessageBox, centred on the screen rather than on a parent, and telling a
// close by the close box apart from a click on the Escape button (Qt's box
// reports both as the Escape button).
class Box final : public QMessageBox {
public:
    Box() = default;
    bool closedByCloseBox() const { return closedByCloseBox_; }

protected:
    void showEvent(QShowEvent* e) override
    {
        // The base handler runs first so that the box has its size before it is centred. move()
        // places the frame's corner, hence the frame's geometry.
        QMessageBox::showEvent(e);
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s == nullptr)
            return;
        QRect outer = frameGeometry();
        outer.moveCenter(s->availableGeometry().center());
        move(outer.topLeft());
    }

    void closeEvent(QCloseEvent* e) override
    {
        QMessageBox::closeEvent(e);
        // An ignored close leaves the box open, so it must not count.
        if (e->isAccepted())
            closedByCloseBox_ = true;
    }

private:
    bool closedByCloseBox_ = false;
};

int resultOf(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Yes:
        return RESULT_YES;
    case QMessageBox::No:
        return RESULT_NO;
    default:
        return RESULT_OK;
    }
}

} // namespace

void setBoxAnswerer(BoxAnswerer answerer)
{
    g_answerer = std::move(answerer);
}

int messageBox(std::string_view text, BoxType type, BoxButtons buttons, int helpContext)
{
    if (g_answerer)
        return g_answerer(BoxRequest{std::string(text), type, buttons, helpContext});

    Box box;
    box.setWindowTitle(QString::fromLatin1(APP_TITLE));
    box.setIcon(type == BoxType::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(qstr(text));
    if (buttons & BOX_YES)
        box.addButton(QMessageBox::Yes);
    if (buttons & BOX_NO)
        box.addButton(QMessageBox::No);
    if (buttons & BOX_OK)
        box.addButton(QMessageBox::Ok);
    // BOX_YES_NO is 3, so both tests hold; BOX_OK is 4, so neither does and Ok takes both roles.
    const bool yesNo = (buttons & BOX_YES) && (buttons & BOX_NO);
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Ok);

    box.exec();
    // Without this test, closing a Yes/No box would return 7 (No) instead of 2.
    if (box.closedByCloseBox())
        return RESULT_CLOSED;
    return resultOf(box.standardButton(box.clickedButton()));
}

} // namespace sonivex::ui
