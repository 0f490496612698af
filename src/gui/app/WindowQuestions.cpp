#include "gui/app/WindowQuestions.h"

#include "gui/colours/TColorDialog.h"
#include "gui/dialogs/DialogText.h"
#include "gui/dialogs/TForm2.h"
#include "gui/dialogs/TInputBx.h"
#include "gui/dialogs/TMsgDlg.h"
#include "gui/pictures/TFileDialogForm.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

int DialogMode(session::FileQuestion::Purpose purpose) {
    using Purpose = session::FileQuestion::Purpose;
    switch (purpose) {
    case Purpose::Save:
        return TFileDialogForm::Save;
    case Purpose::OpenPicture:
        return TFileDialogForm::OpenPicture;
    case Purpose::SavePicture:
        return TFileDialogForm::SavePicture;
    case Purpose::Open:
        break;
    }
    return TFileDialogForm::Open;
}

} // namespace

WindowQuestions::WindowQuestions(Dialogs dialogs, i18n::Translator getLang, QWidget* mainWindow)
    : dialogs_(dialogs)
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow) {}

void WindowQuestions::Notice(const session::Message& message) {
    dialogs_.message.Execute(message.text, TMsgDlg::kInformation, message.details);
}

bool WindowQuestions::YesNo(const session::Message& question) {
    return dialogs_.message.Execute(question.text, TMsgDlg::kQuestion, question.details);
}

bool WindowQuestions::YesNoDefaultNo(const session::Message& question) {
    return dialogs_.message.ExecuteDefaultNo(question.text, question.details);
}

session::Answer WindowQuestions::YesNoCancel(const QString& question, const QString& yes,
                                             const QString& no) {
    // The platform's box wraps at blanks; a path in the question wraps after its slashes.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Lumora"), dialogs::Breakable(question),
                    QMessageBox::NoButton, mainWindow_);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box.addButton(QString::fromStdString(getLang_("B2")), QMessageBox::RejectRole);
    box.setDefaultButton(yesButton);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yesButton) {
        return session::Answer::Yes;
    }
    return box.clickedButton() == noButton ? session::Answer::No : session::Answer::Cancel;
}

std::optional<QString> WindowQuestions::Text(const QString& caption, const QString& prompt,
                                             const QString& start) {
    const QString text = dialogs_.input.Execute(caption, prompt, start);
    if (dialogs_.input.result() != QDialog::Accepted) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> WindowQuestions::Folder(const QString& caption, const QString& start) {
    dialogs_.folder.setWindowTitle(caption);
    if (!dialogs_.folder.Execute(start)) {
        return std::nullopt;
    }
    return dialogs_.folder.ChosenDir;
}

std::optional<session::ChosenFile> WindowQuestions::File(const session::FileQuestion& question) {
    TFileDialogForm& dialog = dialogs_.file;
    // Without a name of the question's own the dialog offers the one it kept.
    if (!question.proposedName.isEmpty()) {
        dialog.SelectedFile = question.proposedName;
    }
    dialog.PreselectFilter(question.filterIndex);
    if (!dialog.Execute(question.startFolder, DialogMode(question.purpose), question.filter)) {
        return std::nullopt;
    }
    return session::ChosenFile{dialog.SelectedFile, dialog.FilterIndex()};
}

QString WindowQuestions::LastFile() const {
    return dialogs_.file.SelectedFile;
}

std::optional<QColor> WindowQuestions::Colour(const QColor& start) {
    if (!dialogs_.colour.Execute(start)) {
        return std::nullopt;
    }
    return dialogs_.colour.SelectedColor;
}
