#pragma once

#include "core/i18n/LanguageFile.h"
#include "page/scanner/ScannerDevice.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <thread>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// Lets the user pick the scanner to scan with. The list is searched on a thread of its own,
// since network backends can take seconds to answer; the dialog says so meanwhile and stays
// responsive. A single scanner is preselected.
class ScannerSelectDialog : public QDialog {
    Q_OBJECT
public:
    // Returns the scanners found, or an empty list and the reason in *error.
    using Search = std::function<std::vector<page::ScannerDevice>(QString* error)>;

    ScannerSelectDialog(const i18n::Translator& getLang, Search search, QWidget* mainWindow);
    // Waits for a search that is still running: SANE must not be called from two threads.
    ~ScannerSelectDialog() override;

    // The device name of the chosen scanner; empty when none is chosen.
    QString SelectedDevice() const;

    QLabel* StatusLabel;
    QListWidget* DeviceList;
    QPushButton* OkButton;
    QPushButton* CancelButton;

private:
    void ShowDevices(const std::vector<page::ScannerDevice>& devices, const QString& error);

    i18n::Translator getLang_;
    std::thread search_;
};
