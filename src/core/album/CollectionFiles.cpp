/*
 * Decides from a name, the entry's kind and the length of its path whether a directory entry is a
 * title, and words the messages about folders and files that cannot be read. Hidden names and
 * foreign extensions are turned away on the string alone, before the file system is asked for the
 * kind. For entries that pass, the path length splits them in two: IsMp3File and IsTitleFile
 * accept those within kMaxPathBytes, their IsUnreachable counterparts those beyond it, so no entry
 * satisfies both.
 */
#include "core/album/CollectionFiles.h"

#include "core/i18n/Texts.h"

#include <algorithm>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace album::files {

namespace fs = std::filesystem;

namespace {

// Changes only A to Z, whatever the locale; the bytes of multi-byte UTF-8 characters pass through
// unchanged.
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
    // The size check above keeps this subtraction from wrapping around. A name that is just ".mp3"
    // passes here, and callers turn it away as hidden.
    const std::string_view tail = name.substr(name.size() - kMp3Extension.size());
    // Only the name's side is lowered, so kMp3Extension must stay in lower case.
    return std::equal(tail.begin(), tail.end(), kMp3Extension.begin(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

std::optional<AudioFormat> TitleFormatOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "Vol.1/Song" has no extension.
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string extension(name.substr(dot + 1));
    // The longest known extensions, "flac" and "opus", have four letters; a longer one in kFormats
    // needs this limit raised too.
    if (extension.size() > 4) {
        return std::nullopt;
    }
    for (char& c : extension) {
        c = AsciiLower(c);
    }
    static constexpr std::pair<std::string_view, AudioFormat> kFormats[] = {
        {"mp3", AudioFormat::Mp3},    {"flac", AudioFormat::Flac},  {"m4a", AudioFormat::Mp4},
        {"ogg", AudioFormat::Vorbis}, {"oga", AudioFormat::Vorbis}, {"opus", AudioFormat::Opus},
        {"wav", AudioFormat::Wav}};
    for (const auto& [known, format] : kFormats) {
        if (extension == known) {
            return format;
        }
    }
    return std::nullopt;
}

bool HasTitleExtension(std::string_view name, CollectionRules rules) {
    return rules == CollectionRules::Today ? TitleFormatOf(name).has_value()
                                           : HasMp3Extension(name);
}

std::string BaseNameOf(std::string_view fileName) {
    // Cuts at the last dot only, so "a.b.mp3" gives "a.b". Slashes are not looked at, so a bare
    // file name is expected, not a path.
    const std::size_t dot = fileName.rfind('.');
    return std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
}

std::string WithOneSlash(std::string folder) {
    // An empty folder ends up as "/", just as "/" itself does.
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
    return i18n::Text(HasMp3Extension(file) ? "E2642" : "E2721",
                      {file, std::to_string(kMaxPathBytes)});
}

namespace {

// symlink_status does not follow links, so a link to an MP3 file is refused here. If the kind
// cannot be read, the type is not regular and the entry is refused without an exception.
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

#ifndef _WIN32
namespace {

// Whether the entry, whose own path is too long to ask for its kind, is an ordinary file (or
// a link to one, when links are followed): its folder, which was listed, is asked.
bool RegularInItsFolder(const fs::directory_entry& entry, std::string_view name, bool followLinks) {
    // The file is looked up relative to the open folder, so the system gets only its short name
    // and never the overlong path. A folder that cannot be opened counts as holding no such file.
    const int folder = ::open(entry.path().parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0) {
        return false;
    }
    struct stat info {};
    // A string_view need not end in a null byte, which fstatat requires.
    const std::string file(name);
    const bool regular =
        ::fstatat(folder, file.c_str(), &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode);
    ::close(folder);
    return regular;
}

} // namespace
#endif

bool IsUnreachableMp3File(const fs::directory_entry& entry, std::string_view name) {
    if (IsHidden(name) || !HasMp3Extension(name) || !EntryPathTooLong(entry)) {
        return false;
    }
#ifdef _WIN32
    return IsMp3Entry(entry, name);
#else
    return RegularInItsFolder(entry, name, false);
#endif
}

namespace {

// An ordinary file, or with today's rules a link to one.
bool IsFileEntry(const fs::directory_entry& entry, CollectionRules rules) {
    std::error_code error;
    const fs::file_type type = entry.symlink_status(error).type();
    if (type == fs::file_type::regular) {
        return true;
    }
    // status follows the link, so one that leads to a folder or to nothing is refused.
    return rules == CollectionRules::Today && type == fs::file_type::symlink &&
           entry.status(error).type() == fs::file_type::regular;
}

} // namespace

bool IsTitleFile(const fs::directory_entry& entry, std::string_view name, CollectionRules rules) {
    if (rules != CollectionRules::Today) {
        return IsMp3File(entry, name);
    }
    return !IsHidden(name) && HasTitleExtension(name, rules) && !EntryPathTooLong(entry) &&
           IsFileEntry(entry, rules);
}

bool IsUnreachableTitleFile(const fs::directory_entry& entry, std::string_view name,
                            CollectionRules rules) {
    if (rules != CollectionRules::Today) {
        return IsUnreachableMp3File(entry, name);
    }
    if (IsHidden(name) || !HasTitleExtension(name, rules) || !EntryPathTooLong(entry)) {
        return false;
    }
#ifdef _WIN32
    return IsFileEntry(entry, rules);
#else
    // As for an MP3 file, and a link is followed as today's rules do.
    return RegularInItsFolder(entry, name, true);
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
    // The key serves for comparing, not for opening files: "Über.JPG" becomes "über.jpg".
    return ToQString(name).toCaseFolded().toStdString();
}

} // namespace album::files
