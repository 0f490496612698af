#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs an action on the next modal window that opens, once it is active (polled every 10 ms,
// for at most five seconds): the way tests answer the program's modal dialogs.
inline void WhenModalShows(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action]() {
        QWidget* modal = QApplication::activeModalWidget();
        // Typed keys move the focus only in the active window, and a busy machine may
        // activate the window a while after it shows; after a second the action runs anyway.
        if (modal != nullptr && modal->isVisible() && (modal->isActiveWindow() || *tries > 100)) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}
