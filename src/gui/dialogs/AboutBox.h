#pragma once

class QPixmap;
class QString;
class QWidget;

// The about box, built anew each time: a bare framed panel with the program's name,
// version, author, contact and translator lines on the left and its picture on the right.
// As a splash it shows for the given seconds without blocking the main window, then goes;
// as the about box it waits modally for its OK button (Enter or Esc too). The box carries
// the object name "AboutBox" while it exists.
void ShowAboutBox(const QString& name, const QString& version, const QString& author,
                  const QString& web, const QString& email, const QString& translator,
                  const QPixmap& picture, bool splash, int seconds, QWidget* mainWindow);
