#include "gui/dialogs/TMsgDlg.h"

#include "gui/dialogs/DialogText.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int kImageLeft = 10;
constexpr int kImageTop = 10;
constexpr int kImageSize = 32;
constexpr int kLabelTop = 10;
constexpr int kQuestionLabelLeft = 50;
constexpr int kInformationLabelLeft = 10;
constexpr int kMargin = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 6;
// Two buttons need their widths plus the gap and a little room at the edges.
constexpr int kPairExtra = 13;

// A question mark in a speech bubble, the picture of the question box.
QPixmap QuestionPicture() {
    QPixmap picture(kImageSize, kImageSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath bubble;
    bubble.addEllipse(QRectF(1.5, 1.5, 29, 23));
    QPainterPath tail;
    tail.moveTo(8, 20);
    tail.lineTo(5, 30.5);
    tail.lineTo(15, 23);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    painter.setPen(QPen(QColor(0, 0, 128), 1.5));
    painter.setBrush(Qt::white);
    painter.drawPath(bubble);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(19);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 192));
    painter.drawText(QRectF(1.5, 1.5, 29, 23), Qt::AlignCenter, QStringLiteral("?"));
    return picture;
}

} // namespace

TMsgDlg::TMsgDlg(i18n::Translator getLang, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint)
    , Label1(new QLabel(this))
    , Image1(new QLabel(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow) {
    setModal(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(false);
    Label1->move(kInformationLabelLeft, kLabelTop);
    Image1->setGeometry(kImageLeft, kImageTop, kImageSize, kImageSize);
    Image1->setPixmap(QuestionPicture());
    Button1->resize(kButtonWidth, kButtonHeight);
    Button2->resize(kButtonWidth, kButtonHeight);
    connect(Button1, &QPushButton::clicked, this, &TMsgDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TMsgDlg::Button2Click);
}

bool TMsgDlg::Execute(const QString& text, int kind) {
    result_ = false;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    Label1->setText(shown);
    Label1->adjustSize();

    int clientWidth = 0;
    int buttonTop = 0;
    if (kind == kQuestion) {
        Button1->setDefault(true);
        Button2->setDefault(false);
        cancelButton_ = Button2;
        Button2->show();
        Image1->show();
        Label1->move(kQuestionLabelLeft, kLabelTop);
        clientWidth = std::max(Label1->x() + Label1->width() + kMargin,
                               Button1->width() + Button2->width() + kPairExtra);
        buttonTop = std::max(Image1->y() + Image1->height() + kMargin,
                             Label1->y() + Label1->height() + kMargin);
        Button2->move(clientWidth / 2 + 3, buttonTop);
        Button1->move(Button2->x() - kButtonGap - Button1->width(), buttonTop);
        Button1->setText(dialogs::LangText(getLang_, "B7"));
        Button2->setText(dialogs::LangText(getLang_, "B8"));
        setWindowTitle(dialogs::LangText(getLang_, "R32"));
    } else {
        Button1->setDefault(true);
        cancelButton_ = Button1;
        Button2->hide();
        Image1->hide();
        Label1->move(kInformationLabelLeft, kLabelTop);
        // The width follows the text alone, even when that is narrower than the button.
        clientWidth = Label1->x() + Label1->width() + kMargin;
        buttonTop = Label1->y() + Label1->height() + kMargin;
        Button1->move(clientWidth / 2 - Button1->width() / 2, buttonTop);
        Button1->setText(dialogs::LangText(getLang_, "B1"));
        setWindowTitle(QStringLiteral("Lumora"));
    }
    setFixedSize(clientWidth, buttonTop + Button1->height() + kMargin);
    Button1->setFocus();

    dialogs::CentreOnWindow(this, mainWindow_);
    exec();
    return result_;
}

void TMsgDlg::Button1Click() {
    result_ = true;
    accept();
}

void TMsgDlg::Button2Click() {
    result_ = false;
    reject();
}

void TMsgDlg::keyPressEvent(QKeyEvent* event) {
    // Esc presses the cancel button: "no" in a question box, but the only button, and so
    // true, in an information box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        cancelButton_ != nullptr) {
        cancelButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
