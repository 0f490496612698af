/*
 * Judges directory entries by name and file type, and brings folder names, file names and read
 * errors into the forms the collection code compares or shows. The functions keep no state. Names
 * are UTF-8, and the extension test works on bytes, lowering only A to Z.
 */
#include "core/album/CollectionFiles.h"

#include "core/i18n/Texts.h"

#include <algorithm>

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
    // Only the name's side is lowered, so kMp3Extension must itself stay lower case.
    return std::equal(tail.begin(), tail.end(), kMp3Extension.begin(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

// "/music//" becomes "/music/"; an empty name comes back as "/", the file system's root.
std::string WithOneSlash(std::string folder) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + '/';
}

std::string CannotRead(const std::string& folder, const std::error_code& error) {
    return i18n::Text("E101", {folder, error.message()});
}

// The name tests run first, so other names cost no status query. symlink_status does not follow
// links, so a link to an MP3 file is refused, as is an entry whose status cannot be read.
bool IsMp3File(const fs::directory_entry& entry, std::string_view name) {
    std::error_code error;
    return !IsHidden(name) && HasMp3Extension(name) &&
           entry.symlink_status(error).type() == fs::file_type::regular;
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
