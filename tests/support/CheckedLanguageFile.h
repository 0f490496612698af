#pragma once

#include <cstdlib>
#include <string>

// The language file that the checks of every language read: the supplied one, or the file
// that LUMORA_CHECK_LANGUAGE_FILE names, so that a new section is checked before it is added.
inline std::string CheckedLanguageFile() {
    const char* named = std::getenv("LUMORA_CHECK_LANGUAGE_FILE");
    return named != nullptr && named[0] != '\0' ? std::string(named)
                                                : std::string(LUMORA_LANGUAGE_FILE);
}
