#include "core/output/StaleOutput.h"

#include "core/i18n/Texts.h"
#include "core/io/Leftovers.h"
#include "core/io/TemporaryLock.h"
#include "core/output/InPlaceOrder.h"
#include "core/output/OutputNaming.h"
#include "core/output/OutputTree.h"

#include "core/text/Utf8Path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace output {
namespace {

// "NNNN" or "NNNN-Name": four digits or more, then nothing or "-" and a name.
bool IsNumberedName(const std::string& name) {
    return OutputNumberOf(name).has_value();
}

struct TitleFile {
    std::string name;
    std::string base;      // the name without its extension
    std::string extension; // in lower case
};

// The parts of a file name that output's naming could have made.
std::optional<TitleFile> AsTitleFile(const std::string& name) {
    // "0007-Intro.MP3" gives base "0007-Intro" and extension "mp3", while name keeps the spelling
    // on disk; "0007.txt" and "Intro.mp3" give nothing.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || !IsNumberedName(name.substr(0, dot))) {
        return std::nullopt;
    }
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        // tolower is undefined for negative values, which a plain char can have for UTF-8 bytes.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    constexpr std::array<const char*, 6> kExtensions = {"bin", "bmp", "c", "jpg", "mp3", "mp4"};
    if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end()) {
        return std::nullopt;
    }
    return TitleFile{name, name.substr(0, dot), extension};
}

// A folder's entries split into the title files of an output and everything else.
struct FolderScan {
    bool readable = true;
    std::vector<std::string> titleFiles;
    std::vector<std::string> folders;     // real folders, not links
    std::vector<std::string> temporaries; // Lumora's own temporary files still there
    std::vector<std::string> others;      // every entry that is none of these
};

// rootAlbumVideo: the folder is the output root, where the root's own album had its video
// "0000.mp4" before album videos had a folder of their own, and where the whole output's
// playlist lies.
FolderScan Scan(const std::string& folder, bool rootAlbumVideo = false) {
    FolderScan scan;
    std::vector<TitleFile> candidates;
    std::set<std::string> binBases;
    std::error_code error;
    fs::directory_iterator entries(text::PathFromUtf8(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        const std::string name = text::Utf8FromPath(entry.path().filename());
        std::error_code kind;
        if (entry.is_symlink(kind)) {
            scan.others.push_back(name);
        } else if (entry.is_directory(kind)) {
            scan.folders.push_back(name);
        } else if (io::IsTemporaryName(name) && entry.is_regular_file(kind)) {
            scan.temporaries.push_back(name);
        } else if ((IsAlbumPlaylistName(name) || (rootAlbumVideo && IsOutputPlaylistName(name))) &&
                   entry.is_regular_file(kind)) {
            scan.titleFiles.push_back(name);
        } else if (const std::optional<TitleFile> file = AsTitleFile(name);
                   file && entry.is_regular_file(kind)) {
            candidates.push_back(*file);
            if (file->extension == "bin") {
                binBases.insert(file->base);
            }
        } else {
            scan.others.push_back(name);
        }
    }
    scan.readable = !error;
    // An album's video of earlier versions is named by the album folder's number, with no logo
    // beside it.
    const std::string folderName = text::Utf8FromPath(
        text::PathFromUtf8(folder.substr(0, folder.find_last_not_of('/') + 1)).filename());
    const std::string albumVideoBase =
        IsNumberedName(folderName) ? folderName.substr(0, folderName.find('-')) : std::string();
    for (const TitleFile& file : candidates) {
        const bool albumVideo =
            file.extension == "mp4" &&
            (file.base == albumVideoBase || (rootAlbumVideo && file.base == AlbumNumber(0, 1)));
        if (binBases.count(file.base) != 0 || albumVideo) {
            scan.titleFiles.push_back(file.name);
        } else {
            scan.others.push_back(file.name);
        }
    }
    return scan;
}

// The folder of the albums' videos: the videos are the output's, everything else the user's.
FolderScan ScanVideoFolder(const std::string& folder) {
    FolderScan scan;
    std::error_code error;
    fs::directory_iterator entries(text::PathFromUtf8(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        const std::string name = text::Utf8FromPath(entry.path().filename());
        std::error_code kind;
        if (entry.is_symlink(kind)) {
            scan.others.push_back(name);
        } else if (entry.is_directory(kind)) {
            scan.folders.push_back(name);
        } else if (io::IsTemporaryName(name) && entry.is_regular_file(kind)) {
            scan.temporaries.push_back(name);
        } else if (IsAlbumVideoName(name) && entry.is_regular_file(kind)) {
            scan.titleFiles.push_back(name);
        } else {
            scan.others.push_back(name);
        }
    }
    scan.readable = !error;
    return scan;
}

// The files counted for the size at most: an output folder holds a few per title.
constexpr int kMaxSizedFiles = 20000;

// The size of the files at the paths, of folders the files in them at any depth; links count
// as nothing. False when the count stopped at the limit.
bool AddSizes(const std::vector<std::string>& paths, std::uintmax_t& bytes) {
    int files = 0;
    for (const std::string& path : paths) {
        std::error_code error;
        const fs::path entry = text::PathFromUtf8(path);
        // symlink_status doesn't follow a link, so a link is neither a regular file nor a folder
        // below.
        const fs::file_status status = fs::symlink_status(entry, error);
        if (error) {
            continue;
        }
        if (fs::is_regular_file(status)) {
            const std::uintmax_t size = fs::file_size(entry, error);
            // On failure file_size returns the largest value of its type, which would wrap the
            // sum; such a file adds 0 but still counts towards the limit.
            bytes += error ? 0 : size;
            ++files;
        } else if (fs::is_directory(status)) {
            fs::recursive_directory_iterator inside(entry, error);
            for (; !error && inside != fs::recursive_directory_iterator();
                 inside.increment(error)) {
                std::error_code kind;
                if (inside->is_regular_file(kind) && !inside->is_symlink(kind)) {
                    const std::uintmax_t size = inside->file_size(kind);
                    bytes += kind ? 0 : size;
                    ++files;
                }
                // Checked inside the walk as well, so that a single huge folder stops at the limit
                // too; bytes then holds the sum so far.
                if (files >= kMaxSizedFiles) {
                    return false;
                }
            }
        }
        if (files >= kMaxSizedFiles) {
            return false;
        }
    }
    return true;
}

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The real folders in folder with numbered names, as full paths ending in "/".
std::vector<std::string> NumberedFolders(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    fs::directory_iterator entries(text::PathFromUtf8(folder), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code kind;
        const std::string name = text::Utf8FromPath(entries->path().filename());
        if (IsNumberedName(name) && !entries->is_symlink(kind) && entries->is_directory(kind)) {
            found.push_back(folder + name + "/");
        }
    }
    return found;
}

} // namespace

StaleOutput FindStaleOutput(const std::string& outputRoot, const std::set<std::string>& written) {
    std::set<std::string> stale;
    std::set<std::string> strangers;
    const auto staleFilesIn = [&](const std::string& folder, const FolderScan& scan) {
        for (const std::string& name : scan.titleFiles) {
            if (written.count(folder + name) == 0) {
                stale.insert(folder + name);
            }
        }
    };
    const std::string root = WithSlash(outputRoot);
    const FolderScan rootScan = Scan(root, true);
    if (!rootScan.readable) {
        return {};
    }
    staleFilesIn(root, rootScan);
    for (const std::string& name : rootScan.folders) {
        const std::string folder = root + name;
        // The albums' videos have a folder of their own, which goes whole when it holds
        // nothing but videos that the run does not write (or nothing at all).
        const bool videos = name == kVideoFolder;
        const FolderScan scan = videos ? ScanVideoFolder(folder) : Scan(folder);
        if (!scan.readable) {
            continue;
        }
        const bool ours = videos || IsNumberedName(name);
        if (written.count(folder) != 0) {
            staleFilesIn(folder + "/", scan);
        } else if (ours && scan.folders.empty() && scan.others.empty() &&
                   scan.temporaries.empty()) {
            stale.insert(folder);
        } else if (ours && !scan.titleFiles.empty()) {
            staleFilesIn(folder + "/", scan);
            for (const std::string& other : scan.others) {
                strangers.insert(folder + "/" + other);
            }
            for (const std::string& sub : scan.folders) {
                strangers.insert(folder + "/" + sub);
            }
        }
    }
    StaleOutput found;
    found.entries.assign(stale.begin(), stale.end());
    found.strangers.assign(strangers.begin(), strangers.end());
    found.bytesComplete = AddSizes(found.entries, found.bytes);
    return found;
}

std::vector<std::string> RemoveOutputLeftovers(const AlbumList& albums,
                                               const std::string& outputRoot, bool inPlace,
                                               Naming naming) {
    const std::string root = WithSlash(outputRoot);
    std::set<std::string> folders;
    for (const std::string& folder : NumberedFolders(root)) {
        folders.insert(folder);
    }
    for (const std::string& folder : inPlace ? InPlaceAlbumDirs(albums, outputRoot, naming)
                                             : AlbumOutputDirs(albums, outputRoot, naming)) {
        folders.insert(WithSlash(folder));
    }
    if (inPlace) {
        for (std::size_t album = 0; album < albums.AlbumDirs.size(); ++album) {
            folders.insert(WithSlash(albums.AlbumDirs[album]));
            for (const TrackRecord& record : albums.Tracks[album]) {
                folders.insert(WithSlash(record.AlbumDir));
            }
        }
    }
    folders.insert(root + kVideoFolder + "/");
    folders.erase(root);
    std::vector<std::string> messages = io::RemoveLeftovers(root);
    // A run writes its titles' files into a hidden folder of the output root first, which
    // holds a locked temporary file while the run lasts: one whose lock is free is left over.
    std::error_code error;
    for (fs::directory_iterator entries(text::PathFromUtf8(root), error);
         !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code kind;
        const std::string name = text::Utf8FromPath(entries->path().filename());
        if (!io::IsTemporaryName(name) || entries->is_symlink(kind) ||
            !entries->is_directory(kind)) {
            continue;
        }
        const std::string stage = root + name;
        const std::vector<std::string> removed = io::RemoveLeftovers(stage);
        messages.insert(messages.end(), removed.begin(), removed.end());
        bool held = false;
        for (fs::directory_iterator inside(entries->path(), kind);
             !kind && inside != fs::directory_iterator(); inside.increment(kind)) {
            held = held || io::IsTemporaryName(text::Utf8FromPath(inside->path().filename()));
        }
        if (!held && !kind) {
            fs::remove_all(entries->path(), kind);
            messages.push_back(i18n::Text("E2621", {stage}));
        }
    }
    for (const std::string& folder : folders) {
        const std::vector<std::string> removed = io::RemoveLeftovers(folder);
        messages.insert(messages.end(), removed.begin(), removed.end());
    }
    return messages;
}

StaleOutput FindStaleOutput(const AlbumList& albums, const std::string& outputRoot, Naming naming,
                            bool wantBmp, bool wantJpg, VideoFiles video, bool logoSource,
                            bool playlists) {
    const auto withoutSlash = [](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    };
    std::set<std::string> kept =
        OutputPaths(albums, outputRoot, naming, wantBmp, wantJpg, video, logoSource, playlists);
    for (std::size_t album = 0; album < albums.AlbumDirs.size(); ++album) {
        kept.insert(withoutSlash(albums.AlbumDirs[album]));
        for (const TrackRecord& record : albums.Tracks[album]) {
            kept.insert(withoutSlash(record.AlbumDir));
            kept.insert(record.AlbumDir + record.FileName);
        }
    }
    return FindStaleOutput(outputRoot, kept);
}

} // namespace output
