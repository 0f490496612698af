#include "gui/output/TForm4.h"

TForm4::TForm4(QWidget* mainWindow)
    : QDialog(mainWindow) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Lumora"));
}
