#pragma once

#include <QDialog>

// The picture file dialog with preview. Created at start and kept; its controls come with the
// picture commands.
class TFileDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TFileDialogForm(QWidget* mainWindow);
};
