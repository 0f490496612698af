#pragma once

#include "core/i18n/LanguageFile.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of the long runs (reading a folder, generating output): a status
// line, a bar and one button. It stays on top of the main window without blocking it; the
// callers fill it and keep it up to date.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientHeight = 80;

    TForm3(i18n::Translator getLang, bool& cancelRequested, QWidget* mainWindow);

    // The one way the long runs use the window. Begin shows it with a title, a status line and
    // a bar of `steps` steps (0: a bar that only shows that something goes on), with the
    // cancel button or, for a run that cannot be cancelled, without a button. Step moves the
    // bar to `done` steps and, when given one, shows a new status line; Resize gives the bar
    // another number of steps (a scan learns its size once it has begun). End closes the
    // window; Finish leaves it with its closing status line and an OK button.
    void Begin(const QString& title, const QString& status, int steps, bool cancellable);
    void Step(int done, const QString& status = QString());
    void Resize(int steps);
    void End();
    void Finish(const QString& status);

    // Sizes the window to the status line, centres it and shows it without waiting.
    void Execute();
    // What the button does; the callers attach ButtonAbbClick or ButtonOkClick.
    void SetButtonAction(std::function<void()> action);
    // The status line; the label sizes itself to it.
    void SetStatus(const QString& text);

    // Asks whether to cancel and, on yes, asks the running loop to stop and closes.
    void ButtonAbbClick();
    void ButtonOkClick();

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* Button1;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitButton();
    i18n::Translator getLang_;
    bool& cancelRequested_;
    QWidget* mainWindow_;
    std::function<void()> buttonAction_;
};
