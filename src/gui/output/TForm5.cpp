#include "gui/output/TForm5.h"

#include "gui/dialogs/DialogText.h"
#include "gui/dialogs/DigitSpinEdit.h"
#include "page/PageFill.h"

#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

constexpr int kSideLimit = 35;   // top, left and right margins: 0 ... 35
constexpr int kBottomLimit = 25; // bottom margin: 0 ... 25
constexpr int kMarginDigits = 2;
constexpr int kStandardTop = 35;
constexpr int kStandardLeft = 35;
constexpr int kStandardRight = 35;
constexpr int kStandardBottom = 25;

constexpr int kMargin = 6;
constexpr int kFieldWidth = 48;
constexpr int kFieldHeight = 22;
constexpr int kLabelGap = 4;
constexpr int kTopRow = 8;
constexpr int kMiddleRow = 40;
constexpr int kBottomRow = 72;
constexpr int kButtonTop = 104;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 25;

DigitSpinEdit* Margin(QSpinBox* field) {
    return static_cast<DigitSpinEdit*>(field);
}

// A field's label stands beside it towards the middle of the dialog; its accelerator key
// moves the focus to the field.
QLabel* LabelFor(QSpinBox* field, const QRect& box, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setGeometry(box);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setBuddy(field);
    return label;
}

} // namespace

TForm5::TForm5(i18n::Translator getLang, SettingsFile& settings,
               std::function<QRect()> currentFrame, std::function<void(const QRect&)> setFrame,
               QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    // Made in the order of the Tab key: top, left, right, bottom, then the buttons.
    , SpinEditTop(new DigitSpinEdit(kSideLimit, kMarginDigits, this))
    , SpinEditLeft(new DigitSpinEdit(kSideLimit, kMarginDigits, this))
    , SpinEditRight(new DigitSpinEdit(kSideLimit, kMarginDigits, this))
    , SpinEditBottom(new DigitSpinEdit(kBottomLimit, kMarginDigits, this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , Button3(new QPushButton(this))
    , getLang_(std::move(getLang))
    , settings_(settings)
    , currentFrame_(std::move(currentFrame))
    , setFrame_(std::move(setFrame))
    , mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("TForm5"));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    // The fields sit like the margins they stand for: top and bottom in the middle, left and
    // right at the sides.
    const int centreLeft = (kClientWidth - kFieldWidth) / 2;
    const int rightLeft = kClientWidth - kMargin - kFieldWidth;
    SpinEditTop->setGeometry(centreLeft, kTopRow, kFieldWidth, kFieldHeight);
    SpinEditLeft->setGeometry(kMargin, kMiddleRow, kFieldWidth, kFieldHeight);
    SpinEditRight->setGeometry(rightLeft, kMiddleRow, kFieldWidth, kFieldHeight);
    SpinEditBottom->setGeometry(centreLeft, kBottomRow, kFieldWidth, kFieldHeight);

    const int besideCentre = centreLeft - kLabelGap - kMargin;
    const int sideLabelWidth = (kClientWidth - 2 * (kMargin + kFieldWidth + kLabelGap)) / 2;
    LabelTop = LabelFor(SpinEditTop, QRect(kMargin, kTopRow, besideCentre, kFieldHeight),
                        Qt::AlignRight, this);
    LabelLeft =
        LabelFor(SpinEditLeft,
                 QRect(kMargin + kFieldWidth + kLabelGap, kMiddleRow, sideLabelWidth, kFieldHeight),
                 Qt::AlignLeft, this);
    LabelRight = LabelFor(
        SpinEditRight,
        QRect(rightLeft - kLabelGap - sideLabelWidth, kMiddleRow, sideLabelWidth, kFieldHeight),
        Qt::AlignRight, this);
    LabelBottom = LabelFor(SpinEditBottom, QRect(kMargin, kBottomRow, besideCentre, kFieldHeight),
                           Qt::AlignRight, this);

    const int buttonGap = (kClientWidth - 2 * kMargin - 3 * kButtonWidth) / 2;
    Button1->setGeometry(kMargin, kButtonTop, kButtonWidth, kButtonHeight);
    Button2->setGeometry(kMargin + kButtonWidth + buttonGap, kButtonTop, kButtonWidth,
                         kButtonHeight);
    Button3->setGeometry(kClientWidth - kMargin - kButtonWidth, kButtonTop, kButtonWidth,
                         kButtonHeight);

    // Enter is OK, also in a field; Esc and closing the window are cancel through reject().
    Button1->setDefault(true);

    connect(SpinEditTop, &QSpinBox::valueChanged, this, &TForm5::SpinEditTopChange);
    connect(SpinEditLeft, &QSpinBox::valueChanged, this, &TForm5::SpinEditLeftChange);
    connect(SpinEditRight, &QSpinBox::valueChanged, this, &TForm5::SpinEditRightChange);
    connect(SpinEditBottom, &QSpinBox::valueChanged, this, &TForm5::SpinEditBottomChange);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
}

int TForm5::Execute() {
    dialogs::CentreOnWindow(this, mainWindow_);
    return exec();
}

void TForm5::Button1Click() {
    // Enter presses OK without leaving the field, so a typed value beyond the limits is
    // brought back here as leaving the field would; only frames within the limits are stored.
    for (QSpinBox* field : {SpinEditTop, SpinEditLeft, SpinEditRight, SpinEditBottom}) {
        Margin(field)->ClampToLimit();
    }
    const QRect frame = currentFrame_();
    settings_.WriteInteger(Setting::OverScanLeft, frame.left());
    settings_.WriteInteger(Setting::OverScanTop, frame.top());
    settings_.WriteInteger(Setting::OverScanWidth, frame.width());
    settings_.WriteInteger(Setting::OverScanHeight, frame.height());
    accept();
}

void TForm5::Button2Click() {
    reject();
}

void TForm5::reject() {
    setFrame_(page::StoredFrame(settings_));
    QDialog::reject();
}

void TForm5::Button3Click() {
    // The standard right margin is one pixel wider than that of the default stored frame.
    SpinEditTop->setValue(kStandardTop);
    SpinEditLeft->setValue(kStandardLeft);
    SpinEditRight->setValue(kStandardRight);
    SpinEditBottom->setValue(kStandardBottom);
}

void TForm5::MoveFrame(const std::function<void(QRect&)>& change) {
    QRect frame = currentFrame_();
    change(frame);
    setFrame_(frame);
}

void TForm5::SpinEditTopChange() {
    MoveFrame([this](QRect& frame) {
        frame.moveTop(SpinEditTop->value());
        frame.setHeight(kPageHeight - SpinEditTop->value() - SpinEditBottom->value());
    });
}

void TForm5::SpinEditLeftChange() {
    MoveFrame([this](QRect& frame) {
        frame.moveLeft(SpinEditLeft->value());
        frame.setWidth(kPageWidth - SpinEditLeft->value() - SpinEditRight->value());
    });
}

void TForm5::SpinEditRightChange() {
    MoveFrame([this](QRect& frame) {
        frame.setWidth(kPageWidth - SpinEditLeft->value() - SpinEditRight->value());
    });
}

void TForm5::SpinEditBottomChange() {
    MoveFrame([this](QRect& frame) {
        frame.setHeight(kPageHeight - SpinEditTop->value() - SpinEditBottom->value());
    });
}

void TForm5::FormShow() {
    setWindowTitle(dialogs::LangText(getLang_, "R1"));
    LabelTop->setText(dialogs::LangText(getLang_, "R2"));
    LabelBottom->setText(dialogs::LangText(getLang_, "R3"));
    LabelLeft->setText(dialogs::LangText(getLang_, "R4"));
    LabelRight->setText(dialogs::LangText(getLang_, "R5"));
    Button1->setText(dialogs::LangText(getLang_, "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    Button3->setText(dialogs::LangText(getLang_, "B3"));
    dialogs::GrowToTexts(this);

    // Each assignment that changes a field moves the frame by its rule. The rules read the
    // fields as they stand, and a field that does not change already holds the frame's
    // margin, so after the four assignments the frame is the one that was there, whatever
    // the fields held before.
    const QRect frame = currentFrame_();
    SpinEditRight->setValue(kPageWidth - frame.left() - frame.width());
    SpinEditBottom->setValue(kPageHeight - frame.top() - frame.height());
    SpinEditLeft->setValue(frame.left());
    SpinEditTop->setValue(frame.top());
    SpinEditTop->setFocus();
    SpinEditTop->selectAll();
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}
