/*
 * Asks for one line of text: Execute loads the captions and the default, runs the box modally and
 * picks the answer by result_. That flag is cleared before each run and set only by Button1Click,
 * so Esc and the close box need no handler of their own.
 */
#include "gui/dialogs/TInputBx.h"

#include "gui/dialogs/DialogText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <utility>

TInputBx::TInputBx(i18n::Translator getLang, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint)
    , Label1(new QLabel(this))
    , Edit1(new QLineEdit(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow) {
    setModal(true);
    resize(283, 127);
    // Prompts can contain folder names; plain text keeps characters such as "<" from being read as
    // markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(10, 10);
    Edit1->setGeometry(10, 30, 251, Edit1->sizeHint().height());
    Button1->setGeometry(60, 65, 75, 25);
    Button2->setGeometry(140, 65, 75, 25);
    // Enter (also in the field) is OK; Esc and the close box are Cancel through reject().
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TInputBx::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TInputBx::Button2Click);
}

QString TInputBx::Execute(const QString& caption, const QString& prompt,
                          const QString& defaultText) {
    result_ = false;
    setWindowTitle(caption);
    Label1->setText(prompt);
    // The label is in no layout, so it must be resized by hand or a longer prompt would be cut
    // off.
    Label1->adjustSize();
    Edit1->setText(defaultText);
    Button1->setText(dialogs::LangText(getLang_, "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    Edit1->selectAll();

    dialogs::CentreOnWindow(this, mainWindow_);
    exec();
    // The caller cannot tell Cancel from OK on an unchanged text; TForm2 passes an empty default
    // and treats an empty answer as Cancel.
    return result_ ? Edit1->text() : defaultText;
}

void TInputBx::Button1Click() {
    result_ = true;
    accept();
}

void TInputBx::Button2Click() {
    result_ = false;
    reject();
}

void TInputBx::FormShow() {
    Edit1->setFocus();
    Edit1->selectAll();
}

void TInputBx::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Selecting everything again on a spontaneous show would let the next key replace text already
    // typed.
    if (!event->spontaneous()) {
        FormShow();
    }
}
