/*
 * Asks the user about an MP3 file that could not be analysed and hands the answer to TMPEGAudio as
 * one of its codes.
 */
#include "gui/dialogs/OpenErrorBox.h"

#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "gui/dialogs/DialogText.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace dialogs {

std::uint16_t ShowOpenErrorBox(const TMPEGFileInfo& info, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumora"),
                    Breakable(QString::fromStdString(i18n::Text("E103", {info.FileName}))),
                    QMessageBox::Cancel | QMessageBox::Retry | QMessageBox::Ignore, parent);
    // Esc and closing the box give Cancel, which the default branch answers.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Retry:
        return TMPEGAudio::kRetry;
    case QMessageBox::Ignore:
        return TMPEGAudio::kIgnore;
    default:
        return TMPEGAudio::kCancel;
    }
}

void InstallOpenErrorBox() {
    TMPEGAudio::SetDefaultOpenErrorHandler([](const TMPEGFileInfo& info) {
        // The parent is looked up when the box opens, so it is the window active at that moment.
        return ShowOpenErrorBox(info, QApplication::activeWindow());
    });
    TMPEGAudio::SetDefaultMessagePump([] { QCoreApplication::processEvents(); });
}

} // namespace dialogs
