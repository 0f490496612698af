#pragma once

#include "core/i18n/LanguageFile.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QShowEvent;

// The language dialog: a drop-down list of the languages of the language file. Its own
// texts are fixed English, since it is shown before any language has been chosen. However
// it is closed, LanguageName then holds the selected language (empty when none is).
class TForm6 : public QDialog {
    Q_OBJECT

public:
    TForm6(const i18n::LanguageFile& languageFile, QWidget* mainWindow);

    // In: the language in use, preselected when the dialog shows ("XxX" preselects the
    // first language). Out: the language selected when the dialog closed.
    QString LanguageName;

    QLabel* Label1;
    QComboBox* ComboBox1;
    QPushButton* Button1;

public Q_SLOTS:
    void FormShow();
    void Button1Click();
    void FormClose();
    // Every way of closing (Ok, Esc, the close box) ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    i18n::LanguageFile languageFile_;
    QWidget* mainWindow_;
};
