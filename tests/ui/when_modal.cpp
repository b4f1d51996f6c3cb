/*
 * Returns at once and leaves a repeating timer looking for a visible modal dialog, so callers must
 * arm it before the call that blocks in the dialog: that dialog's own event loop is what fires the
 * timer.
 */
#include "when_modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace sonivex::ui {

namespace {
constexpr int POLL_MS = 5;
}

void whenModalShown(std::function<void(QWidget*)> act, int deadlineMs)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act), deadlineMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            // Stopped before act runs: act may spin an event loop, where another tick would call
            // it a second time.
            timer->stop();
            timer->deleteLater();
            act(modal);
            // A dialog the action failed to close would hold the test for ever.
            QTimer::singleShot(deadlineMs, [left = QPointer<QWidget>(modal), deadlineMs] {
                // The pointer is null once the dialog has been destroyed.
                if (left && left->isVisible()) {
                    ADD_FAILURE() << "the modal dialog was still open " << deadlineMs << " ms after it was answered";
                    left->close();
                }
            });
        } else if (clock->elapsed() > deadlineMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog came up within " << deadlineMs << " ms";
        }
    });
    timer->start(POLL_MS);
}

} // namespace sonivex::ui
