#pragma once

#include <string>

// The English texts of lumora-info's messages, from the language file the program ships with.
// lumora-info starts without Qt (a script may run it on file after file), so the file is read
// here without the INI layer: its "[English]" section, one "key=text" per line. The file is
// read at the first lookup only.
namespace info {

// Installs the lookup for i18n::Text. A key the file lacks stays the key, as i18n::Text does.
void UseEnglishTexts();

} // namespace info
