#include "gui/pictures/TFileDialogForm.h"

TFileDialogForm::TFileDialogForm(QWidget* mainWindow)
    : QDialog(mainWindow) {
    setObjectName(QStringLiteral("TFileDialogForm"));
    setWindowTitle(QStringLiteral("Lumora"));
}
