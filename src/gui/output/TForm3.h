#pragma once

#include <QDialog>

// The progress window of folder loading and output generation. Created at start and kept; its
// controls come with the collection.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* mainWindow);
};
