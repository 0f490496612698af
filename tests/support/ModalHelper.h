#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs an action on the next modal window that opens (polled every 10 ms, for at most
// five seconds): the way tests answer the program's modal dialogs. The window must also be
// active, as it is for a user: fields of a window that is not active get no focus events, so
// typing and Tab would not act as they do for the user. (The platform activates a shown
// window a little later; on a slow build that is after the first poll.)
inline void WhenModalShows(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && modal->isActiveWindow()) {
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
