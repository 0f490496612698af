/*
 * Lets the user pick a language and passes the answer through LanguageName, which the caller sets
 * before showing the box and reads after it closes. Each show refills the list from languageFile_
 * and preselects; each close goes through done(), which stores the selection, so Esc changes
 * LanguageName just as Ok does.
 */
#include "gui/dialogs/TForm6.h"

#include "gui/dialogs/DialogText.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TForm6::TForm6(const i18n::LanguageFile& languageFile, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint)
    , Label1(new QLabel(QStringLiteral("Select your language and click Ok"), this))
    , ComboBox1(new QComboBox(this))
    , Button1(new QPushButton(QStringLiteral("Ok"), this))
    , languageFile_(languageFile)
    , mainWindow_(mainWindow) {
    setModal(true);
    setWindowTitle(QStringLiteral("Language Setup"));
    setFixedSize(250, 100);
    Label1->setGeometry(10, 10, 230, Label1->sizeHint().height());
    ComboBox1->setEditable(false);
    ComboBox1->setGeometry(10, 32, 230, ComboBox1->sizeHint().height());
    Button1->setGeometry(88, 65, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
}

void TForm6::FormShow() {
    ComboBox1->clear();
    for (const std::string& language : languageFile_.Languages()) {
        ComboBox1->addItem(QString::fromStdString(language));
    }
    if (LanguageName == QString::fromUtf8(i18n::kNoLanguage)) {
        ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    } else {
        // Language names are compared without regard to case, as in the file's lookups.
        ComboBox1->setCurrentIndex(ComboBox1->findText(LanguageName, Qt::MatchFixedString));
    }
    dialogs::CentreOnWindow(this, mainWindow_);
}

void TForm6::Button1Click() {
    accept();
}

void TForm6::FormClose() {
    LanguageName = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
}

void TForm6::done(int result) {
    // Stored before the base class hides the dialog and emits its signals, so that their receivers
    // already see the new LanguageName.
    FormClose();
    QDialog::done(result);
}

void TForm6::showEvent(QShowEvent* event) {
    // Refilling on a spontaneous show, such as a restore, would throw away a choice not yet
    // confirmed.
    if (!event->spontaneous()) {
        FormShow();
    }
    QDialog::showEvent(event);
}
