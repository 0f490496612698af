// The language file as the program reads it: the list of languages for the language dialog
// and texts looked up by key, padded for the summary lines.

#include "FuzzFile.h"

#include "core/i18n/LanguageFile.h"
#include "core/i18n/LanguageKeys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("language.cfg", data, size);
    const i18n::LanguageFile file(path);
    std::vector<std::string> languages = file.Languages();
    languages.push_back(i18n::kNoLanguage);
    const std::vector<std::string>& keys = i18n::LanguageKeys();
    // Every lookup reads the file anew: a sample of the keys keeps a run fast.
    const std::size_t step = std::max<std::size_t>(keys.size() / 8, 1);
    for (std::size_t i = 0; i < std::min<std::size_t>(languages.size(), 3); ++i) {
        for (std::size_t k = 0; k < keys.size(); k += step) {
            const std::string text = file.Lookup(languages[i], keys[k]);
            fuzz::Check(text.find('\n') == std::string::npos, "a text holds no line break");
            (void)i18n::PadLabel(text);
        }
    }
    return 0;
}
