#pragma once

#include "core/i18n/LanguageFile.h"
#include "session/Questions.h"

class QWidget;
class TColorDialog;
class TFileDialogForm;
class TForm2;
class TInputBx;
class TMsgDlg;

// The questions of the commands, asked with the main window's own dialogs: the message box,
// the input box, the file dialog, the colour picker and the folder chooser. The dialogs are
// the window's, made once with it; this only shows them.
class WindowQuestions : public session::Questions {
public:
    struct Dialogs {
        TMsgDlg& message;
        TInputBx& input;
        TFileDialogForm& file;
        TColorDialog& colour;
        TForm2& folder;
    };

    WindowQuestions(Dialogs dialogs, i18n::Translator getLang, QWidget* mainWindow);

    void Notice(const session::Message& message) override;
    bool YesNo(const session::Message& question) override;
    bool YesNoDefaultNo(const session::Message& question) override;
    session::Answer YesNoCancel(const QString& question, const QString& yes,
                                const QString& no) override;
    std::optional<QString> Text(const QString& caption, const QString& prompt,
                                const QString& start) override;
    std::optional<QString> Folder(const QString& caption, const QString& start) override;
    std::optional<session::ChosenFile> File(const session::FileQuestion& question) override;
    QString LastFile() const override;
    std::optional<QColor> Colour(const QColor& start) override;

private:
    Dialogs dialogs_;
    i18n::Translator getLang_;
    QWidget* mainWindow_;
};
