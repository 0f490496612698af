#pragma once

#include <QDialog>

// The overscan frame dialog. Created at start and kept; its controls come with the output settings.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* mainWindow);
};
