/*
 * Makes and recognises the names an output run gives its folders and files, and looks up a tool on
 * disk. Free text goes through FatName, which swaps refused characters and cuts by bytes;
 * NumberedName and NameFromTexts first take off the room for the number and the fixed parts, so
 * that only the text is shortened. OutputNumberOf, IsAlbumVideoName and IsAlbumPlaylistName test
 * for the patterns the makers write, so a change on one side needs the same change on the other.
 * No function keeps state between calls, and only the tool search reads the disk.
 */
#include "core/output/OutputNaming.h"

#include "core/album/TrackText.h"
#include "core/text/TextCut.h"
#include "core/text/Utf8Path.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace fs = std::filesystem;

namespace output {
namespace {

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// A regular file that may be run, in dir, whose name matches without regard to case.
std::string ToolIn(const std::string& dir, const QString& wanted) {
    std::error_code error;
    const fs::path folder = text::PathFromUtf8(dir);
    // Asked with an error code, a missing folder counts as no folder instead of throwing.
    if (dir.empty() || !fs::is_directory(folder, error)) {
        return {};
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const QString name = QString::fromStdString(text::Utf8FromPath(entry.path().filename()));
        // The name is compared first, so only a matching entry has its type looked up; a folder
        // named like the tool is passed over.
        if (name.compare(wanted, Qt::CaseInsensitive) != 0 || !entry.is_regular_file(error)) {
            continue;
        }
        const fs::perms perms = entry.status(error).permissions();
        // One execute bit of the three is enough. Where two names differ only in case, the first
        // one the folder listing gives wins.
        if ((perms & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
            fs::perms::none) {
            return text::Utf8FromPath(entry.path());
        }
    }
    return {};
}

// "<prefix> Artist - Album<extension>" in names that FAT and exFAT take, at most 255 bytes.
std::string NameFromTexts(const std::string& prefix, const std::string& artist,
                          const std::string& album, const std::string& extension) {
    // Takes spaces off both ends. A text of nothing but spaces becomes empty and so counts as
    // missing, which also drops the " - " between the texts.
    const auto trimmed = [](const std::string& text) {
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos
                   ? std::string()
                   : text.substr(first, text.find_last_not_of(' ') + 1 - first);
    };
    const std::string shownArtist = trimmed(artist);
    const std::string shownAlbum = trimmed(album);
    const std::string texts =
        shownArtist + (shownArtist.empty() || shownAlbum.empty() ? "" : " - ") + shownAlbum;

    constexpr std::size_t kMostBytes = 255;
    // The 1 is the space after the prefix: "0001" and ".mp4" leave 255 - 9 = 246 bytes. The min
    // keeps the unsigned subtraction from wrapping round.
    const std::size_t room =
        kMostBytes - std::min(kMostBytes, prefix.size() + 1 + extension.size());
    const std::string name = FatName(texts, room);
    return prefix + (name.empty() ? "" : " " + name) + extension;
}

// Whether name ends in extension, without regard to case.
bool EndsWithFolded(const std::string& name, const std::string& extension) {
    return name.size() >= extension.size() &&
           QString::fromStdString(name.substr(name.size() - extension.size()))
                   .compare(QString::fromStdString(extension), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<long long> OutputNumberOf(const std::string& name) {
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    // After the digits the name must end, or go on with "-" and at least one character: "0007" and
    // "0007-Intro" give 7, while "007", "0007-" and "0007 Intro" give nothing. Eighteen digits
    // always fit a long long, so stoll below cannot throw.
    if (digits < 4 || digits > 18 ||
        (digits < name.size() && (name[digits] != '-' || digits + 1 == name.size()))) {
        return std::nullopt;
    }
    return std::stoll(name.substr(0, digits));
}

// Index 0 gives "0001" with rootOffset 0 and "0000" with rootOffset 1; index 1 with rootOffset 1
// gives "0001".
std::string AlbumNumber(int albumIndex, int rootOffset) {
    return album::PadNumber(albumIndex + 1 - rootOffset, 4);
}

std::string AlbumVideoName(const std::string& albumNumber, const std::string& artist,
                           const std::string& album) {
    return NameFromTexts(albumNumber, artist, album, ".mp4");
}

std::string AlbumPlaylistName(const std::string& artist, const std::string& album) {
    return NameFromTexts(kAlbumPlaylistPrefix, artist, album, ".m3u8");
}

bool IsAlbumPlaylistName(const std::string& name) {
    const std::string prefix = kAlbumPlaylistPrefix;
    const std::string extension = ".m3u8";
    // The length test makes sure that prefix and extension do not overlap, and keeps the
    // subtraction for rest from wrapping.
    if (name.size() < prefix.size() + extension.size() || !name.starts_with(prefix) ||
        !EndsWithFolded(name, extension)) {
        return false;
    }
    // "00.m3u8", or "00 " and a text.
    const std::size_t rest = name.size() - prefix.size() - extension.size();
    // rest counts the space too, so "00 .m3u8" (rest 1) is refused: NameFromTexts writes the space
    // only before a text.
    return rest == 0 || (rest >= 2 && name[prefix.size()] == ' ');
}

bool IsOutputPlaylistName(const std::string& name) {
    return QString::fromStdString(name).compare(QString::fromLatin1(kOutputPlaylistName),
                                                Qt::CaseInsensitive) == 0;
}

std::string FatName(const std::string& text, std::size_t mostBytes, bool keepOtherBytes) {
    std::string name;
    for (std::size_t at = 0; at < text.size();) {
        // The loop moves on by decoded.length and so relies on it being at least 1, for invalid
        // bytes too.
        const text::DecodedChar decoded = text::DecodeUtf8At(text, at);
        const char32_t c = decoded.codePoint;
        // The slash and backslash are among the refused characters, so a text can never add a
        // folder level to a path.
        const bool refused = decoded.valid ? c < 0x20 || c == 0x7F ||
                                                 std::u32string_view(U"\"*/:<>?\\|").find(c) !=
                                                     std::u32string_view::npos
                                           : !keepOtherBytes;
        const std::string_view part =
            refused ? std::string_view("_") : std::string_view(text).substr(at, decoded.length);
        // A character goes in whole or not at all: with mostBytes 5, "abcd" followed by a two-byte
        // letter stops at "abcd".
        if (name.size() + part.size() > mostBytes) {
            break;
        }
        name += part;
        at += decoded.length;
    }
    // This has to follow the cut, which can itself leave a space or dot at the end: "Live at" cut
    // to 5 bytes is "Live ", then "Live". A text of dots alone ends up empty, and the callers
    // allow for that.
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
    return name;
}

std::string NumberedName(const std::string& number, const std::string& name,
                         std::size_t mostBytes) {
    // The number and its hyphen are taken off first; with mostBytes 251 and "0007" the name gets
    // 246 bytes.
    const std::string shown =
        FatName(name, mostBytes - std::min(mostBytes, number.size() + 1), true);
    return shown.empty() ? number : number + "-" + shown;
}

bool IsAlbumVideoName(const std::string& name) {
    const std::size_t dot = name.size() < 4 ? std::string::npos : name.size() - 4;
    if (dot == std::string::npos ||
        QString::fromStdString(name.substr(dot))
                .compare(QStringLiteral(".mp4"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    const std::string base = name.substr(0, dot);
    const std::size_t space = base.find(' ');
    const std::string number = base.substr(0, space);
    // OutputNumberOf alone would accept "0001-Live", the form of a title's file, so a hyphen
    // before the first space is refused. "0001 .mp4" fails too, as a space must have text after
    // it.
    return number.find('-') == std::string::npos && OutputNumberOf(number).has_value() &&
           (space == std::string::npos || space + 1 < base.size());
}

std::string AlbumOutputDir(const std::string& outputRoot, const std::string& subDir,
                           const std::string& albumNumber, Naming naming) {
    const std::string root = WithSlash(outputRoot);
    if (subDir.empty()) {
        return root;
    }
    if (naming == Naming::Number) {
        return root + albumNumber + "/";
    }
    std::string name = subDir.substr(0, subDir.find_last_not_of('/') + 1);
    // Joins the levels before NumberedName runs, as FatName would turn each slash into "_". The
    // replacement holds no slash, so searching again from the same place finds the next one.
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash)) {
        name.replace(slash, 1, " - ");
    }
    return root + NumberedName(albumNumber, name, 255) + "/";
}

std::string TitleBasePath(const std::string& albumOutputDir, int runningNumber,
                          const std::string& fileName, Naming naming) {
    const std::string number = album::PadNumber(runningNumber, 4);
    if (naming != Naming::NumberName) {
        return WithSlash(albumOutputDir) + number;
    }
    // stem drops only the last extension, so "Intro.live.mp3" keeps "Intro.live".
    return WithSlash(albumOutputDir) +
           NumberedName(number, text::Utf8FromPath(text::PathFromUtf8(fileName).stem()),
                        MostTitleBaseBytes(fileName));
}

std::size_t MostTitleBaseBytes(const std::string& fileName) {
    // Keeps at least 4 bytes for ".mp3" and at most 32, so that a long tail after a dot cannot use
    // up the name's room: ".mp3" or no extension gives 251, ".flac" 250, and the result is never
    // below 223.
    return 255 -
           std::min<std::size_t>(std::max<std::size_t>(4, FileExtension(fileName).size()), 32);
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string FileExtension(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::size_t slash = fileName.rfind('/');
    // A dot at the very start belongs to a hidden file's name, and one before the last slash to a
    // folder, as in "Vol.1/Intro"; neither starts an extension.
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return fileName.substr(dot);
}

std::string ProgressLine(const std::array<std::string, 3>& labels, double elapsedSeconds,
                         double remainingSeconds) {
    const auto clock = [](double seconds) {
        // Adding 0.5 before the cast rounds to the nearest second. The total is rounded from the
        // exact sum, so it can differ from the two shown times: 1.4 and 1.4 show as 1 and 1, with
        // a total of 3.
        return album::FormatClock(static_cast<std::int64_t>(seconds + 0.5));
    };
    return labels[0] + " " + clock(elapsedSeconds) + " - " + labels[1] + " " +
           clock(remainingSeconds) + " - " + labels[2] + " " +
           clock(remainingSeconds + elapsedSeconds);
}

std::string FindTool(const std::string& name, const std::string& programDir,
                     const std::string& searchPath) {
#ifdef _WIN32
    const QString wanted = QString::fromStdString(name) + QStringLiteral(".exe");
    const char separator = ';';
#else
    const QString wanted = QString::fromStdString(name);
    const char separator = ':';
#endif
    if (std::string found = ToolIn(programDir, wanted); !found.empty()) {
        return found;
    }
    std::size_t start = 0;
    // Each pass sets start past the separator, or past the end after the last entry, which ends
    // the loop. An empty searchPath gives one empty entry, which is skipped.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(separator, start);
        if (end == std::string::npos) {
            end = searchPath.size();
        }
        const std::string dir = searchPath.substr(start, end - start);
        // An empty entry or "." would mean the current folder, which is never searched.
        if (!dir.empty() && dir != "." && text::PathFromUtf8(dir).is_absolute()) {
            if (std::string found = ToolIn(dir, wanted); !found.empty()) {
                return found;
            }
        }
        start = end + 1;
    }
    return {};
}

} // namespace output
