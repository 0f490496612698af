#include "gui/dialogs/TMsgDlg.h"

#include "gui/dialogs/DialogText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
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
// The least room kept for the window frame (title bar and borders).
constexpr QSize kFrameGuess(16, 40);
// The list area keeps at least this many lines when the text takes much of the screen.
constexpr int kMinListLines = 4;
// The text wraps beyond about this many characters a line.
constexpr int kReadableChars = 80;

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

namespace dialogs {

// The message text. Without a box to fit it is an ordinary label; fitted into a box, it
// wraps at blanks where it can and anywhere else where it must (a path has no blanks), and
// scrolls when it is still taller than the box.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget* parent)
        : QLabel(parent)
        , bar_(new QScrollBar(Qt::Vertical, this)) {
        bar_->setFocusPolicy(Qt::NoFocus);
        bar_->hide();
        connect(bar_, &QScrollBar::valueChanged, this, [this]() { update(); });
    }

    void Unfit() {
        fitted_ = false;
        bar_->hide();
        bar_->setValue(0);
    }

    // The height the text takes when wrapped to the width.
    int WrappedHeight(int width) const { return LayOut(width, nullptr); }

    void Fit(int width, int height) {
        fitted_ = true;
        resize(width, height);
        textWidth_ = width;
        int content = WrappedHeight(textWidth_);
        if (content > height) {
            const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
            textWidth_ = std::max(1, width - barWidth);
            content = WrappedHeight(textWidth_);
            bar_->setGeometry(width - barWidth, 0, barWidth, height);
            bar_->setRange(0, content - height);
            bar_->setPageStep(height);
            bar_->setSingleStep(fontMetrics().lineSpacing());
            bar_->setValue(0);
            bar_->show();
        } else {
            bar_->hide();
            bar_->setValue(0);
        }
        update();
    }

    bool Scrolls() const { return fitted_ && !bar_->isHidden(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!fitted_) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setClipRect(0, 0, textWidth_, height());
        painter.setPen(palette().color(foregroundRole()));
        painter.translate(0, -bar_->value());
        LayOut(textWidth_, &painter);
    }

    void wheelEvent(QWheelEvent* event) override {
        if (!Scrolls()) {
            QLabel::wheelEvent(event);
            return;
        }
        bar_->setValue(bar_->value() - event->angleDelta().y() * 3 * bar_->singleStep() / 120);
        event->accept();
    }

private:
    // Lays the text out line by line at the width, drawing it when a painter is given;
    // returns its height.
    int LayOut(int width, QPainter* painter) const {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal top = 0;
        for (const QString& paragraph : text().split(u'\n')) {
            // A path breaks after a "/" where it can, and mid-name only where it must.
            QTextLayout layout(Breakable(paragraph), font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, top));
                top += line.height();
            }
            layout.endLayout();
            if (painter != nullptr) {
                layout.draw(painter, QPointF(0, 0));
            }
        }
        return static_cast<int>(std::ceil(top));
    }

    QScrollBar* bar_;
    bool fitted_ = false;
    int textWidth_ = 0;
};

} // namespace dialogs

TMsgDlg::TMsgDlg(i18n::Translator getLang, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint)
    // Created first, so that it is the first label a search of the box finds.
    , Label1(new dialogs::WrappingLabel(this))
    , Image1(new QLabel(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , Memo1(new QPlainTextEdit(this))
    , getLang_(std::move(getLang))
    , mainWindow_(mainWindow) {
    text_ = static_cast<dialogs::WrappingLabel*>(Label1);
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
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFocusPolicy(Qt::ClickFocus);
    Memo1->hide();
}

bool TMsgDlg::Execute(const QString& text, int kind) {
    return Execute(text, kind, QStringList());
}

bool TMsgDlg::Execute(const QString& text, int kind, const QStringList& details) {
    return Show(text, kind, details, false);
}

bool TMsgDlg::ExecuteDefaultNo(const QString& text, const QStringList& details) {
    return Show(text, kQuestion, details, true);
}

bool TMsgDlg::Show(const QString& text, int kind, const QStringList& details,
                   bool secondIsDefault) {
    result_ = false;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    text_->Unfit();
    Label1->setText(shown);
    Label1->adjustSize();

    const bool question = kind == kQuestion;
    const int left = question ? kQuestionLabelLeft : kInformationLabelLeft;
    // The text and the list share what the margins and the buttons leave of the screen.
    const QSize room = Room();
    const int widest = std::max(1, room.width() - left - kMargin);
    int contentRoom = room.height() - kLabelTop - kMargin - kButtonHeight - kMargin;
    if (!details.isEmpty()) {
        contentRoom -= kMargin;
    }
    const int contentBottom = LayOutContent(left, std::max(1, contentRoom), widest, details);
    const int contentWidth = std::max(Label1->width(), details.isEmpty() ? 0 : Memo1->width());

    int clientWidth = 0;
    int buttonTop = 0;
    QPushButton* chosen = Button1;
    // The buttons keep their designed width unless their language's texts need more.
    Button1->setText(dialogs::LangText(getLang_, question ? "B7" : "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B8"));
    for (QPushButton* button : {Button1, Button2}) {
        button->resize(std::max(kButtonWidth, dialogs::TextRoom(button)), kButtonHeight);
    }
    if (question) {
        chosen = secondIsDefault ? Button2 : Button1;
        Button1->setDefault(!secondIsDefault);
        Button2->setDefault(secondIsDefault);
        cancelButton_ = Button2;
        Button2->show();
        Image1->show();
        clientWidth = std::max(left + contentWidth + kMargin,
                               2 * std::max(Button1->width(), Button2->width()) + kPairExtra);
        buttonTop = std::max(Image1->y() + Image1->height() + kMargin, contentBottom + kMargin);
        Button2->move(clientWidth / 2 + 3, buttonTop);
        Button1->move(Button2->x() - kButtonGap - Button1->width(), buttonTop);
        setWindowTitle(dialogs::LangText(getLang_, "R32"));
    } else {
        Button1->setDefault(true);
        cancelButton_ = Button1;
        Button2->hide();
        Image1->hide();
        // The width follows the text alone, even when that is narrower than the button.
        clientWidth = left + contentWidth + kMargin;
        if (Button1->width() > kButtonWidth) { // a longer OK than the design's shows whole
            clientWidth = std::max(clientWidth, Button1->width() + 2 * kMargin);
        }
        buttonTop = contentBottom + kMargin;
        Button1->move(clientWidth / 2 - Button1->width() / 2, buttonTop);
        setWindowTitle(QStringLiteral("Lumora"));
    }
    setFixedSize(clientWidth, buttonTop + Button1->height() + kMargin);
    chosen->setFocus();

    dialogs::CentreOnWindow(this, mainWindow_);
    exec();
    return result_;
}

QSize TMsgDlg::Room() const {
    QScreen* shownOn = mainWindow_ != nullptr ? mainWindow_->screen() : screen();
    if (shownOn == nullptr) {
        shownOn = QGuiApplication::primaryScreen();
    }
    if (shownOn == nullptr) {
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    QSize frame = frameGeometry().size() - geometry().size();
    if (frame.isNull() && mainWindow_ != nullptr) {
        const QWidget* main = mainWindow_->window();
        frame = main->frameGeometry().size() - main->geometry().size();
    }
    // A frame that is not known yet (or reported too small) is taken as a usual one.
    frame = frame.expandedTo(kFrameGuess);
    return shownOn->availableGeometry().size() - frame;
}

int TMsgDlg::LayOutContent(int left, int contentRoom, int widest, const QStringList& details) {
    const QSize natural = Label1->size();
    // A line is wrapped where it would grow hard to read, and always where the screen ends;
    // a list below keeps its lines whole up to the screen's width.
    const int readable =
        std::min(widest, kReadableChars * Label1->fontMetrics().averageCharWidth());
    const bool wraps = natural.width() > readable;
    int labelWidth = std::min(natural.width(), readable);
    int labelHeight = wraps ? text_->WrappedHeight(labelWidth) : natural.height();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);

    // The list's size: every entry on a line of its own, scrolled where the screen ends.
    int listWidth = 0;
    int listHeight = 0;
    int listMinHeight = 0;
    if (!details.isEmpty()) {
        QStringList lines;
        lines.reserve(details.size());
        const QFontMetrics metrics(Memo1->font());
        int textWidth = 0;
        for (QString line : details) {
            line.replace(u'\r', u' ').replace(u'\n', u' ');
            textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
            lines.append(line);
        }
        Memo1->setPlainText(lines.join(u'\n'));
        const int chrome = 2 * Memo1->frameWidth() +
                           2 * static_cast<int>(std::ceil(Memo1->document()->documentMargin()));
        // The vertical bar's room is kept always, and a little for the cursor.
        const int wanted = textWidth + chrome + bar + 2;
        listWidth = std::clamp(wanted, labelWidth, widest);
        const int extra = chrome + (wanted > listWidth ? bar : 0);
        listHeight = static_cast<int>(lines.size()) * metrics.lineSpacing() + extra;
        listMinHeight = std::min(listHeight, kMinListLines * metrics.lineSpacing() + extra);
    }

    const int gap = details.isEmpty() ? 0 : kMargin;
    const int labelRoom =
        std::max(Label1->fontMetrics().lineSpacing(), contentRoom - gap - listMinHeight);
    if (labelHeight > labelRoom) {
        labelWidth = std::min(labelWidth + bar, widest);
        labelHeight = labelRoom;
        text_->Fit(labelWidth, labelHeight);
    } else if (wraps) {
        text_->Fit(labelWidth, labelHeight);
    }
    Label1->move(left, kLabelTop);
    const int labelBottom = kLabelTop + labelHeight;
    if (details.isEmpty()) {
        Memo1->hide();
        Memo1->clear();
        return labelBottom;
    }
    Memo1->setGeometry(left, labelBottom + gap, std::max(listWidth, labelWidth),
                       std::max(1, std::min(listHeight, contentRoom - labelHeight - gap)));
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->show();
    return Memo1->y() + Memo1->height();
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
