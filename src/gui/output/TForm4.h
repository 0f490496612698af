#pragma once

#include <QDialog>

// The JPEG quality dialog. Created at start and kept; its controls come with the output settings.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* mainWindow);
};
