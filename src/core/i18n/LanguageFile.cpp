#include "core/i18n/LanguageFile.h"

#include "core/config/IniFile.h"
#include "core/text/TextCut.h"
#include "core/text/Utf8Path.h"

#include <cstddef>
#include <filesystem>
#include <system_error>
#include <utility>

namespace i18n {

namespace {

// A value read from the file never holds a line break, so this default can only come back
// when the key is missing; it keeps a missing key apart from a key with an empty value.
constexpr const char* kMissing = "\n<missing>\n";

constexpr std::size_t kPadWidth = 40;
constexpr std::size_t kLongestPadded = 19;

} // namespace

LanguageFile::LanguageFile(std::string path)
    : path_(std::move(path)) {}

bool LanguageFile::Exists() const {
    std::error_code error;
    return !path_.empty() && std::filesystem::is_regular_file(text::PathFromUtf8(path_), error);
}

std::string LanguageFile::Lookup(const std::string& language, const std::string& key) const {
    // Read anew every time: an edited file is seen by the next lookup.
    std::string value = ini::IniFile(path_).ReadString(language, key, kMissing);
    if (value == kMissing) {
        return kTranslationNotFound;
    }
    return value;
}

std::vector<std::string> LanguageFile::Languages() const {
    return ini::IniFile(path_).ReadSections();
}

std::string PadLabel(const std::string& text) {
    const std::size_t chars = text::CharCount(text);
    if (chars > kLongestPadded) {
        return text;
    }
    // A blank is about half as wide as a letter of the message font, so two blanks fewer
    // per character bring the short labels to about the same width before the tab.
    return text + std::string(kPadWidth - 2 * chars, ' ');
}

} // namespace i18n
