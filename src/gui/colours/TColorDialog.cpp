#include "gui/colours/TColorDialog.h"

TColorDialog::TColorDialog(QWidget* mainWindow)
    : QDialog(mainWindow) {
    setObjectName(QStringLiteral("TColorDialog"));
    setWindowTitle(QStringLiteral("Lumora"));
}
