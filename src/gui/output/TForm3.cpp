/*
 * Shows the progress of a run in a small window that does not block the main one. Begin sets
 * title, bar, button and status and shows the window through Execute, Step and Resize keep it
 * current, and End closes it or Finish leaves it open for an OK. The one button changes its
 * meaning through buttonAction_. A confirmed cancel reaches the run through the shared
 * cancelRequested_, which is set here but not cleared.
 */
#include "gui/output/TForm3.h"

#include "gui/dialogs/DialogText.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kButtonWidth = 75;

} // namespace

// cancelRequested is held by reference, so the caller's variable must outlive the window.
TForm3::TForm3(i18n::Translator getLang, bool& cancelRequested, QWidget* mainWindow)
    : QDialog(mainWindow,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Label1(new QLabel(this))
    , ProgressBar1(new QProgressBar(this))
    , Button1(new QPushButton(this))
    , getLang_(std::move(getLang))
    , cancelRequested_(cancelRequested)
    , mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("TForm3"));
    setModal(false);
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(5, 5);
    ProgressBar1->setGeometry(5, 25, 256, 16);
    ProgressBar1->setRange(1, 100);
    ProgressBar1->setValue(1);
    ProgressBar1->setTextVisible(false);
    Button1->setGeometry(95, 50, kButtonWidth, 25);
    Button1->setDefault(true);
    // Connected once; the click looks up the current action, so SetButtonAction can swap it
    // without reconnecting. Calling an empty std::function would throw.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (buttonAction_) {
            buttonAction_();
        }
    });
    setFixedSize(268, kClientHeight);
}

void TForm3::Begin(const QString& title, const QString& status, int steps, bool cancellable) {
    setWindowTitle(title);
    Resize(steps);
    // Comes after Resize, because 0 lies outside the constructor's range of 1 to 100.
    ProgressBar1->setValue(0);
    Button1->setVisible(cancellable);
    setFixedHeight(cancellable ? kClientHeight : kClientHeight - 30);
    SetButtonAction(cancellable ? std::function<void()>([this] { ButtonAbbClick(); }) : nullptr);
    SetStatus(status);
    Execute();
}

void TForm3::Step(int done, const QString& status) {
    ProgressBar1->setValue(done);
    if (!status.isEmpty()) {
        SetStatus(status);
    }
}

void TForm3::Resize(int steps) {
    // A negative count becomes 0, and the range 0 to 0 makes Qt show a busy bar.
    ProgressBar1->setRange(0, std::max(0, steps));
}

void TForm3::End() {
    close();
    // With the window closed, button, height and range are put back, so a run without a button
    // leaves no trace for the next use.
    Button1->show();
    setFixedHeight(kClientHeight);
    Resize(100);
}

void TForm3::Finish(const QString& status) {
    SetStatus(status);
    Button1->setText(dialogs::LangText(getLang_, "B1"));
    FitButton();
    Button1->show();
    SetButtonAction([this] { ButtonOkClick(); });
}

void TForm3::Execute() {
    Button1->setText(dialogs::LangText(getLang_, "B2"));
    FitButton();
    Label1->adjustSize();
    // Five pixels stay free on both sides: a label of 200 and a button of 75 give a width of 210,
    // with the button at 105 - 37 = 68.
    const int width = std::max(Label1->width(), Button1->width()) + 10;
    ProgressBar1->resize(Label1->width(), ProgressBar1->height());
    Button1->move(width / 2 - Button1->width() / 2, Button1->y());
    setFixedSize(width, height());
    dialogs::CentreOnWindow(this, mainWindow_);
    show();
}

// The button keeps its designed width unless its text needs more, and stands in the middle.
void TForm3::FitButton() {
    Button1->resize(std::max(kButtonWidth, dialogs::TextRoom(Button1)), Button1->height());
    if (width() < Button1->width() + 10) {
        setFixedWidth(Button1->width() + 10);
    }
    Button1->move(width() / 2 - Button1->width() / 2, Button1->y());
}

void TForm3::SetButtonAction(std::function<void()> action) {
    buttonAction_ = std::move(action);
}

void TForm3::SetStatus(const QString& text) {
    Label1->setText(text);
    Label1->adjustSize();
}

void TForm3::ButtonAbbClick() {
    // No is the default button, so a stray Enter lets the run go on. A yes sets the flag, which
    // the running loop has to look at.
    const auto answer = QMessageBox::question(this, QStringLiteral("Lumora"),
                                              QString::fromStdString(getLang_("D412")),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        cancelRequested_ = true;
        close();
    }
}

void TForm3::ButtonOkClick() {
    close();
}

// Enter and Esc both press the one button.
void TForm3::keyPressEvent(QKeyEvent* event) {
    // click() runs the attached action, so Esc in a cancellable run leads to the question instead
    // of QDialog's own closing.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter) &&
        Button1->isVisible()) {
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
