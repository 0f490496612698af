#pragma once

#include "core/app/SettingsFile.h"
#include "core/i18n/LanguageFile.h"

#include <QDialog>
#include <QRect>

#include <functional>

class QLabel;
class QPushButton;
class QShowEvent;
class QSpinBox;

// The overscan frame dialog: four margins between the edges of the 704 x 576 page and its
// frame. The main window shows the frame moving while the margins change; only OK stores it,
// and cancel puts the stored frame back. The dialog is made once and keeps its field values
// between showings; every showing fills them from the frame on the window.
class TForm5 : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPageWidth = 704;
    static constexpr int kPageHeight = 576;
    static constexpr int kClientWidth = 240;
    static constexpr int kClientHeight = 137;

    // currentFrame gives the frame box on the main window now; setFrame moves the frame (and
    // the background picture with it) and repaints the window.
    TForm5(i18n::Translator getLang, SettingsFile& settings, std::function<QRect()> currentFrame,
           std::function<void(const QRect&)> setFrame, QWidget* mainWindow);

    // Shows the dialog modally; QDialog::Accepted when OK stored the frame.
    int Execute();

    QLabel* LabelTop;
    QLabel* LabelLeft;
    QLabel* LabelRight;
    QLabel* LabelBottom;
    QSpinBox* SpinEditTop;
    QSpinBox* SpinEditLeft;
    QSpinBox* SpinEditRight;
    QSpinBox* SpinEditBottom;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void SpinEditTopChange();
    void SpinEditLeftChange();
    void SpinEditRightChange();
    void SpinEditBottomChange();
    // Fills the fields from the frame on the window and sets the captions.
    void FormShow();
    // Cancel, Esc and closing: the stored frame goes back onto the window.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The frame with some of its edges changed, handed to the window.
    void MoveFrame(const std::function<void(QRect&)>& change);

    i18n::Translator getLang_;
    SettingsFile& settings_;
    std::function<QRect()> currentFrame_;
    std::function<void(const QRect&)> setFrame_;
    QWidget* mainWindow_;
};
