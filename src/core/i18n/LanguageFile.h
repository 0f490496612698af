#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace i18n {

// What a lookup gives when the file, the language or the key is missing.
inline constexpr const char* kTranslationNotFound = "Translation not found";
// The language name that means no language has been chosen yet.
inline constexpr const char* kNoLanguage = "XxX";

// Looks a text up by key in the language named; the one lookup behind every text the
// program shows.
using Translator = std::function<std::string(const std::string& key)>;

// The language file: one INI section per language, one entry per text key. The file is
// parsed once and parsed again only when it has changed on disk (another size, time stamp
// or file), so an edited file is seen by the next lookup while a lookup costs no pass over
// the file; the program never writes it. Copies share what was parsed.
class LanguageFile {
public:
    explicit LanguageFile(std::string path);

    const std::string& Path() const { return path_; }
    bool Exists() const;

    // The text of key in the section language; kTranslationNotFound when the file, the
    // section or the key is missing. An empty value is an empty text.
    std::string Lookup(const std::string& language, const std::string& key) const;

    // The language names (section names) in file order.
    std::vector<std::string> Languages() const;

private:
    struct Parsed;
    std::string path_;
    std::shared_ptr<Parsed> parsed_;
};

// The label of an aligned summary line: the text followed by 40 - 2 x n blanks for a text
// of n <= 19 characters; a longer text stays as it is.
std::string PadLabel(const std::string& text);

} // namespace i18n
