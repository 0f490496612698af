#pragma once

#include <string>
#include <vector>

namespace i18n {

// Every key the program looks up in the language file, once each: menu captions, key
// names, buttons, window texts, the information panel, messages and the translator's name.
// The supplied language file must hold each of them in every language.
const std::vector<std::string>& LanguageKeys();

} // namespace i18n
