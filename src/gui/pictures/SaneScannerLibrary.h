#pragma once

#include "core/i18n/LanguageFile.h"
#include "gui/pictures/ScannerLibrary.h"
#include "page/scanner/SaneScanner.h"

#include <QImage>
#include <QString>

#include <vector>

class TForm3;

// The scanner calls of the picture commands over SANE. The user picks the scanner in our own
// dialog; the scan runs on a thread of its own while the progress window shows how far it
// got and offers to cancel. The progress window is modal on the main window meanwhile: the
// window keeps painting but takes no command until the scan is over.
class SaneScannerLibrary : public ScannerLibrary {
public:
    // `progress` is the program's progress window; its cancel button sets `cancelRequested`.
    SaneScannerLibrary(i18n::Translator getLang, TForm3& progress, bool& cancelRequested);

    int TWAIN_LoadSourceManager() override;
    int TWAIN_SelectImageSource(QWidget* mainWindow) override;
    int TWAIN_AcquireToClipboard(QWidget* mainWindow, int pixelTypes) override;
    void TWAIN_UnloadSourceManager() override;
    QImage Picture() const override { return picture_; }
    void CancelScan() override;

    // The scanner chosen last; empty before a choice.
    const QString& Device() const { return device_; }
    // Why the last acquisition failed; empty when it did not.
    QString LastError() const override { return lastError_; }

    // What a scan asks of the device: colour with 8 bits where it offers them.
    std::vector<page::SaneScanner::Option> ScanOptions{
        {"mode", QStringLiteral("Color"), true},
        {"depth", QStringLiteral("8"), true},
    };

private:
    i18n::Translator getLang_;
    TForm3& progress_;
    bool& cancelRequested_;
    page::SaneScanner scanner_;
    QString device_;
    QString lastError_;
    QImage picture_;
    bool scanning_ = false;
    bool stopRequested_ = false;
};
