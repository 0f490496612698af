/*
 * Builds the colour picker at fixed places and keeps its swatches, preview and number fields in
 * step. The colour being chosen lives in the preview swatch: clicking a user colour or changing a
 * field writes it, OK and the replace button read it. Execute sets SelectedColor before the dialog
 * is shown, because the show event runs FormShow, which loads the user colours and copies
 * SelectedColor into the preview and the fields. Once the dialog has closed, Execute writes the
 * user colours back.
 */
#include "gui/colours/TColorDialog.h"

#include "gui/dialogs/DigitSpinEdit.h"

#include "gui/colours/ColorSwatch.h"
#include "gui/dialogs/DialogText.h"
#include "page/SettingColour.h"

#include <QFocusEvent>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <utility>

namespace {

// "UserColor1" holds this until user colours have been stored for the first time.
constexpr int kNoUserColours = 12345678;
constexpr int kComponentLimit = 255;
constexpr int kComponentDigits = 3;

// Places in pixels within the client area. The four swatch columns end at 5 + 4 * 35 = 145, just
// left of the preview at 150, which is as high as the four rows (140). GrowToTexts may stretch the
// horizontal places later; the vertical ones stay.
constexpr int kMargin = 5;
constexpr int kSwatchSize = 35;
constexpr int kSwatchColumns = 4;
constexpr int kPreviewLeft = 150;
constexpr int kPreviewSize = 140;
constexpr int kLabelLeft = 293;
constexpr int kLabelWidth = 15;
constexpr int kLabelHeight = 15;
constexpr int kFieldLeft = 310;
constexpr int kFieldWidth = 46;
constexpr int kFieldHeight = 22;
constexpr int kFirstFieldTop = 25;
constexpr int kFieldPitch = 40;
constexpr int kLabelDrop = 4; // a label's top below its field's top
constexpr int kButtonTop = 150;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonLefts[] = {5, 85, 200, 280};

// The header declares the fields as QSpinBox, but the constructor makes each one a DigitSpinEdit,
// and the unchecked cast rests on that. DigitSpinEdit has no Q_OBJECT, so qobject_cast cannot be
// used here.
DigitSpinEdit* Component(QSpinBox* field) {
    return static_cast<DigitSpinEdit*>(field);
}

// Relies on the settings of the sixteen user colours following each other in the enumeration: n =
// 3 gives UserColor1 + 2.
Setting UserColourSetting(int n) {
    return static_cast<Setting>(static_cast<int>(Setting::UserColor1) + n - 1);
}

} // namespace

// Stored colours keep red in the lowest byte: 255 is red, 255 * 256 = 65280 is lime and 255 *
// 65536 = 16711680 is blue. Entry n - 1 belongs to swatch n.
const std::array<int, TColorDialog::kUserColours>& TColorDialog::StandardPalette() {
    // black, navy, green, teal, maroon, purple, olive, silver,
    // grey, blue, lime, aqua, red, fuchsia, yellow, white
    static const std::array<int, kUserColours> palette = {
        0,       8388608,  32768, 8421376,  128, 8388736,  32896, 12632256,
        8421504, 16711680, 65280, 16776960, 255, 16711935, 65535, 16777215};
    return palette;
}

TColorDialog::TColorDialog(i18n::Translator getLang, SettingsFile& settings, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , getLang_(std::move(getLang))
    , settings_(settings)
    , mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("TColorDialog"));
    setModal(true);
    // A fixed size makes the least and greatest width equal, by which GrowToTexts knows to keep
    // the dialog fixed when it widens it.
    setFixedSize(kClientWidth, kClientHeight);

    // Made in the order of the Tab key: the swatches row by row, the fields, the buttons.
    for (int n = 1; n <= kUserColours; ++n) {
        auto* swatch = new ColorSwatch(this);
        const int index = n - 1;
        // Swatch 6 has index 5, so column 5 % 4 = 1 and row 5 / 4 = 1, which puts it at 5 + 35 =
        // 40 both ways.
        swatch->setGeometry(kMargin + (index % kSwatchColumns) * kSwatchSize,
                            kMargin + (index / kSwatchColumns) * kSwatchSize, kSwatchSize,
                            kSwatchSize);
        // The number is captured by value, so that each swatch reports its own.
        connect(swatch, &QPushButton::clicked, this, [this, n] { ColorButtonClick(n); });
        ColorButtons.at(static_cast<size_t>(index)) = swatch;
    }
    // The preview only shows; clicking it does nothing, so the Tab key passes it by.
    auto* preview = new ColorSwatch(this);
    preview->setGeometry(kPreviewLeft, kMargin, kPreviewSize, kPreviewSize);
    preview->setFocusPolicy(Qt::NoFocus);
    ColorButtons.back() = preview;

    SpinEdit1 = new DigitSpinEdit(kComponentLimit, kComponentDigits, this);
    SpinEdit2 = new DigitSpinEdit(kComponentLimit, kComponentDigits, this);
    SpinEdit3 = new DigitSpinEdit(kComponentLimit, kComponentDigits, this);
    Label1 = new QLabel(QStringLiteral("R"), this);
    Label2 = new QLabel(QStringLiteral("G"), this);
    Label3 = new QLabel(QStringLiteral("B"), this);
    QFont bold = font();
    bold.setBold(true);
    const std::array<std::pair<QLabel*, QSpinBox*>, 3> rows = {
        {{Label1, SpinEdit1}, {Label2, SpinEdit2}, {Label3, SpinEdit3}}};
    for (size_t row = 0; row < rows.size(); ++row) {
        const int top = kFirstFieldTop + static_cast<int>(row) * kFieldPitch;
        auto [label, field] = rows.at(row);
        field->setGeometry(kFieldLeft, top, kFieldWidth, kFieldHeight);
        label->setGeometry(kLabelLeft, top + kLabelDrop, kLabelWidth, kLabelHeight);
        label->setFont(bold);
        // All three fields share one slot, which reads them all again whichever has changed.
        connect(field, &QSpinBox::valueChanged, this, &TColorDialog::RChange);
    }

    Button1 = new QPushButton(this);
    Button2 = new QPushButton(this);
    Button3 = new QPushButton(this);
    Button4 = new QPushButton(this);
    const std::array<QPushButton*, 4> buttons = {Button1, Button2, Button3, Button4};
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons.at(i)->setGeometry(kButtonLefts[i], kButtonTop, kButtonWidth, kButtonHeight);
    }
    // Enter is OK, also in a field; Esc and closing the window are cancel through reject().
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TColorDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TColorDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TColorDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TColorDialog::Button4Click);
}

bool TColorDialog::Execute(const QColor& start) {
    // Has to come before exec(), since FormShow takes the start colour from here. Only OK replaces
    // it, so after a cancel it is still the start colour.
    SelectedColor = start;
    dialogs::CentreOnWindow(this, mainWindow_);
    const bool confirmed = exec() == QDialog::Accepted;
    StoreUserColours();
    return confirmed;
}

void TColorDialog::FormShow() {
    // Looking at the first setting is enough, because StoreUserColours writes all sixteen
    // together.
    if (settings_.ReadInteger(Setting::UserColor1) == kNoUserColours) {
        Button4Click();
    } else {
        for (int n = 1; n <= kUserColours; ++n) {
            ColorButton(n)->SetColour(
                page::ColourFromSetting(settings_.ReadInteger(UserColourSetting(n))));
        }
    }
    // The dialog is reused, so a later showing keeps the slot chosen before. Slot 0 has no swatch,
    // and ColorButton(0) would throw from at().
    if (SelectedSlot == 0) {
        SelectedSlot = 1;
    }
    // Set directly, because ShowInFields keeps the fields from passing their values on to the
    // preview.
    ColorButton(kPreview)->SetColour(SelectedColor);
    ShowInFields(SelectedColor);

    Button1->setText(dialogs::LangText(getLang_, "B1"));
    Button2->setText(dialogs::LangText(getLang_, "B2"));
    Button3->setText(dialogs::LangText(getLang_, "B6"));
    Button4->setText(dialogs::LangText(getLang_, "B3"));
    setWindowTitle(dialogs::LangText(getLang_, "R31"));
    // Comes after the captions, as their widths decide how far the dialog is stretched.
    dialogs::GrowToTexts(this);
}

void TColorDialog::ColorButtonClick(int n) {
    // Remembers which swatch Button3Click will replace; the chosen colour itself goes only to the
    // preview until OK.
    SelectedSlot = n;
    const QColor colour = ColorButton(n)->Colour();
    ColorButton(kPreview)->SetColour(colour);
    ShowInFields(colour);
}

void TColorDialog::RChange() {
    // value() is already 0 for an empty field; a typed number may exceed 255 until the field
    // is left.
    const auto component = [](const QSpinBox* field) { return field->value() % 256; };
    ColorButton(kPreview)->SetColour(
        QColor(component(SpinEdit1), component(SpinEdit2), component(SpinEdit3)));
}

void TColorDialog::Button1Click() {
    // Enter presses OK without leaving the field, so a typed number beyond 255 is brought back
    // here as leaving the field (clicking OK with the mouse) would.
    for (QSpinBox* field : {SpinEdit1, SpinEdit2, SpinEdit3}) {
        Component(field)->ClampToLimit();
    }
    // Read after the loop, because a field whose value was brought back reports the change to
    // RChange, which updates the preview.
    SelectedColor = Preview();
    accept();
}

void TColorDialog::Button2Click() {
    reject();
}

void TColorDialog::Button3Click() {
    // Changes the swatch only; the settings follow when Execute ends. FormShow has made sure that
    // SelectedSlot is at least 1.
    ColorButton(SelectedSlot)->SetColour(Preview());
}

// Also fills the swatches from FormShow while no user colours are stored. The preview and the
// fields keep the colour being chosen.
void TColorDialog::Button4Click() {
    for (int n = 1; n <= kUserColours; ++n) {
        ColorButton(n)->SetColour(
            page::ColourFromSetting(StandardPalette().at(static_cast<size_t>(n - 1))));
    }
}

void TColorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a window is restored.
    // Loading again then would drop swatches replaced since the dialog was opened.
    if (!event->spontaneous()) {
        FormShow();
    }
}

QColor TColorDialog::Preview() const {
    return ColorButton(kPreview)->Colour();
}

void TColorDialog::ShowInFields(const QColor& colour) {
    // Without the blockers each setValue would run RChange with the other fields still old: going
    // from 10, 20, 30 to 200, 100, 50, the preview would first turn to 200, 20, 30.
    const QSignalBlocker red(SpinEdit1);
    const QSignalBlocker green(SpinEdit2);
    const QSignalBlocker blue(SpinEdit3);
    SpinEdit1->setValue(colour.red());
    SpinEdit2->setValue(colour.green());
    SpinEdit3->setValue(colour.blue());
}

void TColorDialog::StoreUserColours() {
    // Stops at sixteen, so the preview, number 17, is not stored.
    for (int n = 1; n <= kUserColours; ++n) {
        settings_.WriteInteger(UserColourSetting(n),
                               page::SettingFromColour(ColorButton(n)->Colour()));
    }
}
