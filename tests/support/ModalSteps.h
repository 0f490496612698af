#pragma once

#include "support/ModalHelper.h"

#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include <deque>
#include <functional>

// Scripted answers to the program's modal dialogs, one step per window that opens.
using Step = std::function<void(QWidget*)>;

// Answers the next modal windows one after the other.
inline void Answer(std::deque<Step> steps) {
    if (steps.empty()) {
        return;
    }
    Step first = steps.front();
    steps.pop_front();
    WhenModalShows([first, steps](QWidget* window) {
        Answer(steps);
        first(window);
    });
}

// Types a name into the file dialog's name field, where it opens, and chooses it with Enter.
inline Step Choose(const QString& name) {
    return [name](QWidget* dialog) {
        QWidget* field = dialog->focusWidget();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
    };
}

// Presses a key in the window: Return answers a message box with yes, Escape with no.
inline Step Key(Qt::Key key) {
    return [key](QWidget* window) { QTest::keyClick(window, key); };
}

// Keeps the text of a message box and closes it.
inline Step Read(QString& text) {
    return [&text](QWidget* box) {
        text = box->findChild<QLabel*>()->text();
        QTest::keyClick(box, Qt::Key_Return);
    };
}
