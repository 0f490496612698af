/*
 * Lets the user pick the JPEG quality and stores it on OK. Execute centres and runs the dialog;
 * its showing calls FormShow, which loads the captions and the stored value, and slider moves
 * reach the text below through TrackBar1Change. Until Button1Click writes the setting, the new
 * value lives in the slider alone, so a cancel has nothing to undo.
 */
#include "gui/output/TForm4.h"

#include "core/album/TrackText.h"
#include "gui/dialogs/DialogText.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>

#include <utility>

namespace {

// The rows stack up in the 121 pixels of height: captions 8 to 24, track bar 24 to 56, value 60 to
// 76, buttons 88 to 113, which leaves the margin of 8 below.
constexpr int kMargin = 8;
constexpr int kArrowWidth = 16;
constexpr int kLineHeight = 16;
constexpr int kEndLabelWidth = 140;
constexpr int kTrackTop = 24;
constexpr int kTrackHeight = 32;
constexpr int kValueTop = 60;
constexpr int kButtonTop = 88;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 10;

} // namespace

// settings is kept by reference and must outlive the dialog. The captions stay empty until
// FormShow, as the language may change between two showings.
TForm4::TForm4(i18n::Translator getLang, SettingsFile& settings, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , TrackBar1(new QSlider(Qt::Horizontal, this))
    , LeftArrowLabel(new QLabel(QStringLiteral("<-"), this))
    , RightArrowLabel(new QLabel(QStringLiteral("->"), this))
    , LowerLabel(new QLabel(this))
    , HigherLabel(new QLabel(this))
    , ValueLabel(new QLabel(this))
    , Button1(new QPushButton(this))
    , Button2(new QPushButton(this))
    , getLang_(std::move(getLang))
    , settings_(settings)
    , mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("TForm4"));
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    const int inner = kClientWidth - 2 * kMargin;
    LeftArrowLabel->setGeometry(kMargin, kMargin, kArrowWidth, kLineHeight);
    RightArrowLabel->setGeometry(kClientWidth - kMargin - kArrowWidth, kMargin, kArrowWidth,
                                 kLineHeight);
    RightArrowLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* label : {LowerLabel, HigherLabel, ValueLabel}) {
        label->setTextFormat(Qt::PlainText);
    }
    // The two end labels run from 26 to 166 and from 170 to 310, so a kEndLabelWidth above 142
    // would make them overlap.
    LowerLabel->setGeometry(kMargin + kArrowWidth + 2, kMargin, kEndLabelWidth, kLineHeight);
    HigherLabel->setGeometry(kClientWidth - kMargin - kArrowWidth - 2 - kEndLabelWidth, kMargin,
                             kEndLabelWidth, kLineHeight);
    HigherLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    TrackBar1->setGeometry(kMargin, kTrackTop, inner, kTrackHeight);
    TrackBar1->setRange(1, 100);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(5);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setTickInterval(5);

    ValueLabel->setGeometry(kMargin, kValueTop, inner, kLineHeight);
    ValueLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    // (336 - 150 - 10) / 2 = 88 pixels stay free on either side of the pair.
    const int buttonsLeft = (kClientWidth - 2 * kButtonWidth - kButtonGap) / 2;
    Button1->setGeometry(buttonsLeft, kButtonTop, kButtonWidth, kButtonHeight);
    Button2->setGeometry(buttonsLeft + kButtonWidth + kButtonGap, kButtonTop, kButtonWidth,
                         kButtonHeight);
    // Enter is OK; Esc and closing the window are cancel through reject().
    Button1->setDefault(true);

    connect(TrackBar1, &QSlider::valueChanged, this, &TForm4::TrackBar1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
}

int TForm4::Execute() {
    dialogs::CentreOnWindow(this, mainWindow_);
    return exec();
}

void TForm4::Button1Click() {
    // Written before accept() so that the setting is in place when exec() returns.
    settings_.WriteInteger(Setting::JPGQuality, TrackBar1->value());
    accept();
}

void TForm4::Button2Click() {
    reject();
}

void TForm4::TrackBar1Change() {
    ValueLabel->setText(dialogs::LangText(getLang_, "R7") + QLatin1Char(' ') +
                        QString::fromStdString(album::PadNumber(TrackBar1->value(), 3)));
}

void TForm4::FormShow() {
    setWindowTitle(dialogs::LangText(getLang_, "R6"));
    LowerLabel->setText(dialogs::LangText(getLang_, "R8"));
    HigherLabel->setText(dialogs::LangText(getLang_, "R9"));
    Button1->setText(dialogs::LangText(getLang_, "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    // The track bar keeps a hand-edited quality within its range (150 shows as 100).
    TrackBar1->setValue(settings_.ReadInteger(Setting::JPGQuality));
    // Also when the position did not change: the caption may have.
    TrackBar1Change();
    // Comes after all captions and the value line are set, or it would go by the old texts.
    dialogs::GrowToTexts(this);
    TrackBar1->setFocus();
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as after minimising; loading then
    // would throw away a slider position not yet stored.
    if (!event->spontaneous()) {
        FormShow();
    }
}
