#pragma once

#include <QDialog>

// The colour picker with sixteen user colours. Created at start and kept; its controls come with
// the colour commands.
class TColorDialog : public QDialog {
    Q_OBJECT
public:
    explicit TColorDialog(QWidget* mainWindow);
};
