/*
 * Answers the program's text lookups from the English section of the language file found through
 * the program's own folder. Installing the lookup reads nothing; the first key asked for loads the
 * section into a map that later lookups share. A file that cannot be opened leaves the map empty,
 * so each key gets the not-found text.
 */
#include "app/info/InfoTexts.h"

#include "core/app/ProgramFolders.h"
#include "core/i18n/LanguageFile.h"
#include "core/i18n/Texts.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace info {

namespace {

// The result points into the caller's characters, so it holds only until that line changes.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::unordered_map<std::string, std::string> EnglishSection(const std::string& path) {
    std::unordered_map<std::string, std::string> texts;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == ';') {
            continue;
        }
        if (content.front() == '[') {
            const std::size_t close = content.find(']');
            inSection = close != std::string_view::npos &&
                        Trimmed(content.substr(1, close - 1)) == "English";
            continue;
        }
        // Splits at the first equals sign: "Key = a=b" gives "Key" and " a=b", the blank before
        // the value kept. Of a repeated key, emplace keeps the first value.
        const std::size_t equals = content.find('=');
        if (inSection && equals != std::string_view::npos) {
            texts.emplace(std::string(Trimmed(content.substr(0, equals))),
                          std::string(content.substr(equals + 1)));
        }
    }
    return texts;
}

std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

} // namespace

void UseEnglishTexts() {
    struct Texts {
        std::once_flag read;
        std::unordered_map<std::string, std::string> byKey;
    };
    // A once_flag cannot be copied, so copies of the lambda share one through the pointer.
    auto texts = std::make_shared<Texts>();
    i18n::SetTexts([texts](const std::string& key) {
        // Concurrent first lookups wait here for one read; afterwards the map no longer changes
        // and needs no lock.
        std::call_once(texts->read, [&texts] {
            texts->byKey = EnglishSection(ProgramFolders::Of(ProgramFolder()).LanguageFile());
        });
        const auto found = texts->byKey.find(key);
        return found != texts->byKey.end() ? found->second
                                           : std::string(i18n::kTranslationNotFound);
    });
}

} // namespace info
