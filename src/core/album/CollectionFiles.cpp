#include "core/album/CollectionFiles.h"

#include "core/i18n/Texts.h"

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace album::files {

namespace fs = std::filesystem;

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool IsHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

bool HasMp3Extension(std::string_view name) {
    if (name.size() < kMp3Extension.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kMp3Extension.size());
    return std::equal(tail.begin(), tail.end(), kMp3Extension.begin(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

std::string WithOneSlash(std::string folder) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + '/';
}

std::string CannotRead(const std::string& folder, const std::error_code& error) {
    return i18n::Text("E101", {folder, error.message()});
}

bool PathTooLong(std::string_view path) {
    return path.size() > kMaxPathBytes;
}

std::string FolderTooDeep(const std::string& folder) {
    return i18n::Text("E2641", {folder, std::to_string(kMaxPathBytes)});
}

std::string FileTooDeep(const std::string& file) {
    return i18n::Text("E2642", {file, std::to_string(kMaxPathBytes)});
}

namespace {

bool IsMp3Entry(const fs::directory_entry& entry, std::string_view name) {
    std::error_code error;
    return !IsHidden(name) && HasMp3Extension(name) &&
           entry.symlink_status(error).type() == fs::file_type::regular;
}

bool EntryPathTooLong(const fs::directory_entry& entry) {
    return entry.path().native().size() > kMaxPathBytes;
}

} // namespace

bool IsMp3File(const fs::directory_entry& entry, std::string_view name) {
    return IsMp3Entry(entry, name) && !EntryPathTooLong(entry);
}

bool IsUnreachableMp3File(const fs::directory_entry& entry, std::string_view name) {
    if (IsHidden(name) || !HasMp3Extension(name) || !EntryPathTooLong(entry)) {
        return false;
    }
#ifdef _WIN32
    return IsMp3Entry(entry, name);
#else
    // The file's own path is too long to ask for its kind: ask its folder, which was listed.
    const int folder = ::open(entry.path().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        return false;
    }
    struct stat info {};
    const std::string file(name);
    const bool regular = ::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(info.st_mode);
    ::close(folder);
    return regular;
#endif
}

std::string FoldedName(std::string_view name) {
    // Most file names are plain ASCII, whose folding is that of A to Z; a folder's files and
    // the cover names looked for are folded for every title.
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string folded(name);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return folded;
    }
    return ToQString(name).toCaseFolded().toStdString();
}

} // namespace album::files
