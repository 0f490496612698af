#pragma once

#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;
class QSlider;

// The JPEG quality dialog: a track bar from 1 to 100 over the quality of output pictures and
// saved scans, with the chosen value written under it. It is made once and reused; every
// showing takes the stored quality and looks its captions up anew. Only OK stores.
class TForm4 : public QDialog {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 336;
    static constexpr int kClientHeight = 121;

    TForm4(i18n::Translator getLang, SettingsFile& settings, QWidget* mainWindow);

    // Shows the dialog modally; QDialog::Accepted when OK stored the quality.
    int Execute();

    QSlider* TrackBar1;
    QLabel* LeftArrowLabel;  // "<-"
    QLabel* RightArrowLabel; // "->"
    QLabel* LowerLabel;      // towards lower quality, over the left end
    QLabel* HigherLabel;     // towards higher quality, over the right end
    QLabel* ValueLabel;
    QPushButton* Button1;
    QPushButton* Button2;

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void TrackBar1Change();
    // Takes the stored quality and sets the captions.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    i18n::Translator getLang_;
    SettingsFile& settings_;
    QWidget* mainWindow_;
};
