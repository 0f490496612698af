/*
 * Runs a modal one-line text prompt whose widgets are built once and refilled on each call.
 * Execute resets the result flag, sets the texts, sizes the box to them and blocks in exec(). The
 * button slots record the outcome in result_ and end that loop, after which Execute picks the text
 * to return.
 */
#include "gui/dialogs/TInputBx.h"

#include "gui/dialogs/DialogText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr int kDesignWidth = 283;
constexpr int kDesignHeight = 127;
constexpr int kMargin = 10;
constexpr int kEditRight = 261;
constexpr int kButtonsLeft = 60;
constexpr int kButtonTop = 65;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 5;

} // namespace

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
    resize(kDesignWidth, kDesignHeight);
    // Plain text keeps a prompt containing "<" or "&lt;" from being read as markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->move(kMargin, kMargin);
    Edit1->setGeometry(kMargin, 30, kEditRight - kMargin, Edit1->sizeHint().height());
    Button1->setGeometry(kButtonsLeft, kButtonTop, kButtonWidth, kButtonHeight);
    Button2->setGeometry(kButtonsLeft + kButtonWidth + kButtonGap, kButtonTop, kButtonWidth,
                         kButtonHeight);
    // Enter (also in the field) is OK; Esc and the close box are Cancel through reject().
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TInputBx::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TInputBx::Button2Click);
}

QString TInputBx::Execute(const QString& caption, const QString& prompt,
                          const QString& defaultText) {
    // Esc and the close box do not pass through Button2Click, so a true left by an earlier OK
    // would otherwise make a cancelled call return the edited text.
    result_ = false;
    setWindowTitle(caption);
    Label1->setText(prompt);
    // FitToTexts reads the label's width, so the label must take its new size first.
    Label1->adjustSize();
    Edit1->setText(defaultText);
    Button1->setText(dialogs::LangText(getLang_, "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    Edit1->selectAll();
    FitToTexts();

    dialogs::CentreOnWindow(this, mainWindow_);
    exec();
    // A caller cannot tell Cancel from OK with the text left unchanged.
    return result_ ? Edit1->text() : defaultText;
}

// The designed box is the least: a longer prompt or longer button texts widen it.
void TInputBx::FitToTexts() {
    const int button1 = std::max(kButtonWidth, dialogs::TextRoom(Button1));
    const int button2 = std::max(kButtonWidth, dialogs::TextRoom(Button2));
    const int buttons = button1 + kButtonGap + button2;
    const int width = std::max(
        {kDesignWidth, Label1->x() + Label1->width() + kMargin, buttons + 2 * kButtonsLeft});
    Edit1->resize(width - Edit1->x() - (kDesignWidth - kEditRight), Edit1->height());
    // Centred as the designed pair stands, a few pixels left of the middle.
    const int designOffset = (kDesignWidth - 2 * kButtonWidth - kButtonGap) / 2 - kButtonsLeft;
    // With the designed sizes the offset is (283 - 150 - 5) / 2 - 60 = 4, so left is (283 - 155) /
    // 2 - 4 = 60, which is kButtonsLeft again.
    const int left = (width - buttons) / 2 - designOffset;
    Button1->setGeometry(left, kButtonTop, button1, kButtonHeight);
    Button2->setGeometry(left + button1 + kButtonGap, kButtonTop, button2, kButtonHeight);
    setMinimumWidth(width);
    resize(std::max(width, this->width()), height());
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
    // Spontaneous show events come from the window system, such as on restoring a minimized
    // window; skipping them keeps the user's cursor and selection.
    if (!event->spontaneous()) {
        FormShow();
    }
}
