#pragma once

#include "core/album/AudioFormat.h"
#include "core/album/CollectionRules.h"
#include "core/text/Utf8Path.h"

#include <QString>

#include <climits>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The file and folder names a collection load looks at: MP3 files and, with today's rules,
// the titles of other formats, hidden entries, folder listings and their errors. Shared by the
// album scan, the pictures beside the files and the load itself.
namespace album::files {

inline constexpr std::string_view kMp3Extension = ".mp3";

QString ToQString(std::string_view utf8);
bool IsHidden(std::string_view name);
bool HasMp3Extension(std::string_view name);
// The format of a title by the extension of its name (or of a path's last name), in any case:
// ".mp3", ".flac", ".m4a", ".ogg" and ".oga", ".opus", ".wav"; nothing for any other name.
std::optional<AudioFormat> TitleFormatOf(std::string_view name);
// True when the name is that of a title under the rules: MP3 only for the classic ones.
bool HasTitleExtension(std::string_view name, CollectionRules rules);
// The file name without its extension: "01 Song.flac" gives "01 Song".
std::string BaseNameOf(std::string_view fileName);
// The folder with exactly one "/" at its end ("/" stays "/").
std::string WithOneSlash(std::string folder);
// "Cannot read the folder …: reason", in the program's language.
std::string CannotRead(const std::string& folder, const std::error_code& error);
// The longest full path, in bytes, that the system opens. A file or folder below a longer
// path can be listed from its folder but never opened by its path, which is how the program
// reads, analyses and writes every file.
#ifdef PATH_MAX
inline constexpr std::size_t kMaxPathBytes = PATH_MAX - 1;
#else
inline constexpr std::size_t kMaxPathBytes = 32766;
#endif
// The longest file name a folder holds: a folder path that leaves room for it holds no file
// whose path is too long.
inline constexpr std::size_t kMaxNameBytes = 255;
bool PathTooLong(std::string_view path);
// "The folder … is not read: its path is longer than …", in the program's language; for a
// folder below a path too long (see kMaxPathBytes).
std::string FolderTooDeep(const std::string& folder);
// The same for an MP3 file, or a title of another format.
std::string FileTooDeep(const std::string& file);

// An MP3 file of an album: an ordinary file (no link, not hidden) named "*.mp3" in any case,
// whose full path the system opens.
bool IsMp3File(const std::filesystem::directory_entry& entry, std::string_view name);
// A file that would be an MP3 file of an album, but whose full path is too long to open it.
bool IsUnreachableMp3File(const std::filesystem::directory_entry& entry, std::string_view name);

// A title of an album under the rules. Classic: an MP3 file (IsMp3File). Today: also a file of
// the other formats (see TitleFormatOf), and a symbolic link to an ordinary file with such a
// name, which is read, and written, as the file it leads to.
bool IsTitleFile(const std::filesystem::directory_entry& entry, std::string_view name,
                 CollectionRules rules);
// A file that would be a title under the rules, but whose full path is too long to open it.
bool IsUnreachableTitleFile(const std::filesystem::directory_entry& entry, std::string_view name,
                            CollectionRules rules);
// The key under which file names match without regard to case.
std::string FoldedName(std::string_view name);

// Calls visit(entry, name) for every entry of the folder until it returns false. Returns the
// error that kept the folder from being listed (or broke the listing off), if any; an entry
// that vanishes meanwhile is skipped.
template <typename Visit>
std::error_code ForEachEntry(const std::string& folder, Visit visit) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(text::PathFromUtf8(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (!visit(*it, text::Utf8FromPath(it->path().filename()))) {
            return {};
        }
    }
    return error;
}

} // namespace album::files
