#include "core/i18n/LanguageFile.h"

#include "core/config/IniFile.h"
#include "core/text/TextCut.h"
#include "core/text/Utf8Path.h"

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

namespace i18n {

namespace {

constexpr std::size_t kPadWidth = 40;
constexpr std::size_t kLongestPadded = 19;

// What tells one state of the file from another without reading it.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp& other) const {
        return std::tie(device, inode, size, modified.tv_sec, modified.tv_nsec, changed.tv_sec,
                        changed.tv_nsec) == std::tie(other.device, other.inode, other.size,
                                                     other.modified.tv_sec, other.modified.tv_nsec,
                                                     other.changed.tv_sec, other.changed.tv_nsec);
    }
};

std::optional<Stamp> StampOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return Stamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

} // namespace

// The contents as last parsed and the state of the file they were parsed from. Lookups may
// come from more than one thread, so the pair is guarded.
struct LanguageFile::Parsed {
    std::mutex mutex;
    std::optional<Stamp> stamp;
    ini::IniContents contents;

    // The contents of the file as it is now.
    ini::IniContents& Current(const std::string& path) {
        const std::optional<Stamp> now = StampOf(path);
        if (!now) {
            stamp.reset();
            contents = {};
        } else if (!stamp || !(*stamp == *now)) {
            stamp = now;
            contents = ini::IniContents::Load(path);
        }
        return contents;
    }
};

LanguageFile::LanguageFile(std::string path)
    : path_(std::move(path))
    , parsed_(std::make_shared<Parsed>()) {}

bool LanguageFile::Exists() const {
    std::error_code error;
    return !path_.empty() && std::filesystem::is_regular_file(text::PathFromUtf8(path_), error);
}

std::string LanguageFile::Lookup(const std::string& language, const std::string& key) const {
    const std::lock_guard lock(parsed_->mutex);
    return parsed_->Current(path_).Value(language, key).value_or(kTranslationNotFound);
}

std::vector<std::string> LanguageFile::Languages() const {
    const std::lock_guard lock(parsed_->mutex);
    return parsed_->Current(path_).Sections();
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
