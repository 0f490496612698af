#pragma once

#include "core/i18n/LanguageFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// The program's input box: asks for one line of text under a prompt. It is made once and
// reused; its captions are looked up at every Execute. It checks nothing: callers convert
// and check the text themselves.
class TInputBx : public QDialog {
    Q_OBJECT

public:
    TInputBx(i18n::Translator getLang, QWidget* mainWindow);

    // The edited text when OK was pressed; the default text unchanged after Cancel, Esc or
    // the close box.
    QString Execute(const QString& caption, const QString& prompt, const QString& defaultText);

    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    // Focus to the field with its whole text selected, so that typing replaces it.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToTexts();

    i18n::Translator getLang_;
    QWidget* mainWindow_;
    bool result_ = false;
};
