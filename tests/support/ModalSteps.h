#pragma once

#include "support/ModalHelper.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <deque>
#include <functional>

// Scripted answers to the program's modal windows, one step per window, in order.
using ModalStep = std::function<void(QWidget*)>;

// Answers the next modal windows one after the other.
inline void Answer(std::deque<ModalStep> steps) {
    if (steps.empty()) {
        return;
    }
    ModalStep first = steps.front();
    steps.pop_front();
    WhenModalShows([first, steps](QWidget* window) {
        Answer(steps);
        first(window);
    });
}

// Replaces the text of the focused field (the name field of the file dialog, the field of
// the input box) and confirms it with Enter.
inline ModalStep Type(const QString& text) {
    return [text](QWidget* window) {
        QWidget* field = window->focusWidget();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
}

// Replaces a field's text by typing, as a user does: focus, select all, erase, type.
inline void Retype(QWidget* field, const QString& text) {
    field->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->selectAll();
    }
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// A key for the window: Return answers yes, Escape no.
inline ModalStep Key(Qt::Key key) {
    return [key](QWidget* window) { QTest::keyClick(window, key); };
}

// Keeps the text of a message box, followed by the lines of its list of details if it shows
// one, and closes it.
inline ModalStep Read(QString& text) {
    return [&text](QWidget* box) {
        text = box->findChild<QLabel*>()->text();
        const QPlainTextEdit* details = box->findChild<QPlainTextEdit*>();
        if (details != nullptr && !details->isHidden() && !details->toPlainText().isEmpty()) {
            text += QLatin1Char('\n') + details->toPlainText();
        }
        QTest::keyClick(box, Qt::Key_Return);
    };
}
