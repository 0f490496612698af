#pragma once

#include "core/i18n/LanguageFile.h"

#include <QDialog>
#include <QSize>
#include <QStringList>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dialogs {
class WrappingLabel;
}

// The program's message box: an information box with one button (kind 0) or a question
// box with a yes and a no button and a question-mark picture (kind 1). It is made once and
// reused; each Execute looks its captions up anew, so they follow the chosen language, and
// sizes the box to the message. A list (files with their reasons) goes into a scrollable
// area below the message; the box never grows beyond the screen it is shown on: a text
// wider than some 80 characters wraps (a path after its slashes, a word inside itself when
// it must), and a text or list too tall scrolls.
class TMsgDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kInformation = 0;
    static constexpr int kQuestion = 1;

    TMsgDlg(i18n::Translator getLang, QWidget* mainWindow);

    // Shows the text modally; a carriage return in it starts a new line. True when the
    // first button (OK, or yes) was pressed; the close box answers false.
    bool Execute(const QString& text, int kind);
    // The same, with a list below the text, one entry a line (an entry is a file followed
    // by its reason); an empty list shows no list area.
    bool Execute(const QString& text, int kind, const QStringList& details);
    // A question whose safe answer is no: the second button has the focus and takes Enter.
    bool ExecuteDefaultNo(const QString& text, const QStringList& details);

    QLabel* Label1;
    QLabel* Image1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPlainTextEdit* Memo1; // the list area, hidden when there is no list

public Q_SLOTS:
    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The largest inner size the box may take on the screen it is shown on.
    QSize Room() const;
    // Places the text and the list in the room left for them; returns the bottom of both.
    int LayOutContent(int left, int contentRoom, int widest, const QStringList& details);
    bool Show(const QString& text, int kind, const QStringList& details, bool secondIsDefault);

    dialogs::WrappingLabel* text_ = nullptr; // Label1 itself
    i18n::Translator getLang_;
    QWidget* mainWindow_;
    QPushButton* cancelButton_ = nullptr; // the button that Esc presses
    bool result_ = false;
};
