#include "when_modal.h"

#include <QApplication>
#include <QElapsedTimer>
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
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (clock->elapsed() > deadlineMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog came up within " << deadlineMs << " ms";
        }
    });
    timer->start(POLL_MS);
}

} // namespace sonivex::ui
