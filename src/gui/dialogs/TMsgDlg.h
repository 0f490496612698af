#pragma once

#include "core/i18n/LanguageFile.h"

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;

// The program's message box: an information box with one button (kind 0) or a question
// box with a yes and a no button and a question-mark picture (kind 1). It is made once and
// reused; each Execute looks its captions up anew, so they follow the chosen language, and
// sizes the box to the message.
class TMsgDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kInformation = 0;
    static constexpr int kQuestion = 1;

    TMsgDlg(i18n::Translator getLang, QWidget* mainWindow);

    // Shows the text modally; a carriage return in it starts a new line. True when the
    // first button (OK, or yes) was pressed; the close box answers false.
    bool Execute(const QString& text, int kind);

    QLabel* Label1;
    QLabel* Image1;
    QPushButton* Button1;
    QPushButton* Button2;

public Q_SLOTS:
    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    i18n::Translator getLang_;
    QWidget* mainWindow_;
    QPushButton* cancelButton_ = nullptr; // the button that Esc presses
    bool result_ = false;
};
