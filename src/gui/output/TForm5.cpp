#include "gui/output/TForm5.h"

TForm5::TForm5(QWidget* mainWindow)
    : QDialog(mainWindow) {
    setObjectName(QStringLiteral("TForm5"));
    setWindowTitle(QStringLiteral("Lumora"));
}
