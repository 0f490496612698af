#pragma once

#include "core/i18n/LanguageFile.h"

#include <string>
#include <vector>

namespace i18n {

// The texts of the messages that the layers below the window make (a project that cannot be
// read, a picture that cannot be copied, a scanner that fails): the window installs the
// translator of its language, the batch mode the one of its messages, and every such message
// is looked up through it when it is made, from any thread.
void SetTexts(Translator texts);

// The text of key with %1, %2, ... replaced by the names. Without an installed translator, or
// for a key the language file lacks, the key followed by the names: a message never loses
// what it names. errno is as it was before the call.
std::string Text(const std::string& key, const std::vector<std::string>& names = {});

// The text with %1, %2, ... replaced by the names; a place holder without a name stays.
std::string Fill(std::string text, const std::vector<std::string>& names);

} // namespace i18n
