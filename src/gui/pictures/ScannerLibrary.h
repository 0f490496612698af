#pragma once

#include <QImage>
#include <QString>

class QWidget;

// The four calls through which the picture commands scan: load the scanner system, let the
// user pick a scanner, scan one picture, unload. The results keep their classic meanings
// (load: greater than 0 on success; select: exactly 1 when a scanner was picked; acquire:
// at least 1 when a picture was scanned). The scanned picture is handed over by Picture(),
// not through the system clipboard, so the user's clipboard stays as it was.
class ScannerLibrary {
public:
    virtual ~ScannerLibrary() = default;

    virtual int TWAIN_LoadSourceManager() = 0;
    virtual int TWAIN_SelectImageSource(QWidget* mainWindow) = 0;
    // pixelTypes 0: any kind of picture the scanner delivers.
    virtual int TWAIN_AcquireToClipboard(QWidget* mainWindow, int pixelTypes) = 0;
    virtual void TWAIN_UnloadSourceManager() = 0;

    // The picture of the last successful acquisition, 32-bit RGB; null before one.
    virtual QImage Picture() const = 0;
    // Why the last acquisition failed; empty when it did not, or was cancelled.
    virtual QString LastError() const { return {}; }
    // Ends a running acquisition without asking the user (the window is closing); the
    // acquisition then returns as cancelled.
    virtual void CancelScan() {}
};
