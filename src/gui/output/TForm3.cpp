#include "gui/output/TForm3.h"

TForm3::TForm3(QWidget* mainWindow)
    : QDialog(mainWindow) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Lumora"));
}
