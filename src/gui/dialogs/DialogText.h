#pragma once

#include "core/i18n/LanguageFile.h"

#include <QString>

class QWidget;

// Small helpers that every dialog of the program shares: texts from the language file and
// the placement over the main window.
namespace dialogs {

// The text of a language key as the window shows it (the language file is UTF-8).
QString LangText(const i18n::Translator& getLang, const char* key);

// The text with a break allowed after every "/" (a zero-width space), so that a long path
// wraps at its folders instead of running off the box or being cut mid-name.
QString Breakable(const QString& text);

// Moves a window so that it stands centred over the main window, or over the screen when
// there is no main window; it is kept on the screen.
void CentreOnWindow(QWidget* window, const QWidget* mainWindow);

} // namespace dialogs
