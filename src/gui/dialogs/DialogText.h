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

// The width a button or label needs to show its text whole; 0 for a widget without text.
// A push button counts its text and the style's margins, not the least width some styles
// give every button.
int TextRoom(const QWidget* widget);

// Widens a dialog whose controls stand at fixed places until every text fits: when a button or
// label is narrower than its text, all places and the widths of the controls stretch by one
// factor across the dialog, so the design keeps its look and nothing overlaps. Other widgets
// keep their size in the middle of their stretched place. The designed size stays the least
// size; a later call (other texts) starts from the design again.
void GrowToTexts(QWidget* dialog);

} // namespace dialogs
