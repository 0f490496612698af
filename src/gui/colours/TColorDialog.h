#pragma once

#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"

#include <QColor>
#include <QDialog>

#include <array>

class ColorSwatch;
class QLabel;
class QPushButton;
class QShowEvent;
class QSpinBox;

// The colour picker: sixteen user colours, a large preview of the colour being chosen and
// its red, green and blue components. It is made once at start and reused. The user colours
// live in the settings file: every showing reads them and every closing writes them back,
// also after cancel, so replacing a swatch or taking the standard palette is kept either way.
class TColorDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 359;
    static constexpr int kClientHeight = 177;
    static constexpr int kUserColours = 16;
    static constexpr int kPreview = 17; // the number of the preview among the swatches

    TColorDialog(i18n::Translator getLang, SettingsFile& settings, QWidget* mainWindow);

    // Shows the dialog modally with the start colour; true when left with OK, and then
    // SelectedColor holds the chosen colour. The user colours are stored however it is left.
    bool Execute(const QColor& start);

    QColor SelectedColor;
    int SelectedSlot = 0; // 0 until the first showing, then 1 ... 16

    // Swatch n (1 ... 17) is ColorButtons[n - 1]: the user colours, then the preview.
    std::array<ColorSwatch*, kPreview> ColorButtons{};
    ColorSwatch* ColorButton(int n) const { return ColorButtons.at(static_cast<size_t>(n - 1)); }
    QLabel* Label1;       // "R"
    QLabel* Label2;       // "G"
    QLabel* Label3;       // "B"
    QSpinBox* SpinEdit1;  // red
    QSpinBox* SpinEdit2;  // green
    QSpinBox* SpinEdit3;  // blue
    QPushButton* Button1; // OK
    QPushButton* Button2; // cancel
    QPushButton* Button3; // replace the selected swatch by the preview
    QPushButton* Button4; // standard palette

    // The standard palette of the sixteen swatches, as stored colours.
    static const std::array<int, kUserColours>& StandardPalette();

public Q_SLOTS:
    // Takes the stored user colours, shows the start colour and sets the captions.
    void FormShow();
    void ColorButtonClick(int n); // n = 1 ... 16
    // The preview follows the three fields.
    void RChange();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QColor Preview() const;
    // Sets the fields to a colour without the preview following each one.
    void ShowInFields(const QColor& colour);
    void StoreUserColours();

    i18n::Translator getLang_;
    SettingsFile& settings_;
    QWidget* mainWindow_;
};
