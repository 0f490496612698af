#include "core/album/CollectionLoader.h"

#include "core/text/NameOrder.h"

#include "core/album/PictureCache.h"
#include "core/album/TrackText.h"
#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/output/OutputNaming.h"
#include "core/text/Utf8Path.h"

#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace album {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMp3Extension = ".mp3";

QString ToQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool IsHidden(std::string_view name) {
    return !name.empty() && name.front() == '.';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasMp3Extension(std::string_view name) {
    if (name.size() < kMp3Extension.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kMp3Extension.size());
    return std::equal(tail.begin(), tail.end(), kMp3Extension.begin(),
                      [](char a, char b) { return AsciiLower(a) == b; });
}

// The folder with exactly one "/" at its end ("/" stays "/").
std::string WithOneSlash(std::string folder) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + '/';
}

// Calls visit(entry, name) for every entry of the folder until it returns false. Returns the
// error that kept the folder from being listed (or broke the listing off), if any; an entry
// that vanishes meanwhile is skipped.
template <typename Visit>
std::error_code ForEachEntry(const std::string& folder, Visit visit) {
    std::error_code error;
    fs::directory_iterator it(text::PathFromUtf8(folder), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (!visit(*it, text::Utf8FromPath(it->path().filename()))) {
            return {};
        }
    }
    return error;
}

std::string CannotRead(const std::string& folder, const std::error_code& error) {
    return i18n::Text("E101", {folder, error.message()});
}

// An MP3 file of an album: an ordinary file (no link, not hidden) named "*.mp3" in any case.
bool IsMp3File(const fs::directory_entry& entry, std::string_view name) {
    std::error_code error;
    return !IsHidden(name) && HasMp3Extension(name) &&
           entry.symlink_status(error).type() == fs::file_type::regular;
}

// An MP3 file that an output wrote: a numbered name ("0007.mp3", "0007-Song.mp3") with the
// title's ".bin" beside it.
bool IsOutputTitle(const std::string& folder, std::string_view name) {
    const std::string base(name.substr(0, name.size() - kMp3Extension.size()));
    std::error_code error;
    return output::OutputNumberOf(base).has_value() &&
           fs::is_regular_file(text::PathFromUtf8(folder + base + ".bin"), error);
}

// A folder of albums whose MP3 files are all an output's own is an output folder that was
// put inside the collection: its titles are already in the collection, under other names.
// Album folders that an output in place numbered ("0001", "0002-Live") are the collection.
bool HoldsAlbumFiles(const std::string& folder, const std::string& name, std::error_code& error) {
    const bool numbered = output::OutputNumberOf(name).has_value();
    bool mp3 = false;
    bool album = false;
    error = ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& file) {
        if (IsMp3File(entry, file)) {
            mp3 = true;
            album = numbered || !IsOutputTitle(folder, file);
        }
        return !album;
    });
    return album || (mp3 && error);
}

bool HoldsMp3File(const std::string& folder, std::error_code& error) {
    bool found = false;
    error = ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
        found = IsMp3File(entry, name);
        return !found;
    });
    return found;
}

// The key under which file names match without regard to case.
std::string FoldedName(std::string_view name) {
    return ToQString(name).toCaseFolded().toStdString();
}

// One listing of an album folder: its MP3 files and every file name in it, so that the
// pictures beside the tracks are found without asking the disk again.
class AlbumFolder {
public:
    explicit AlbumFolder(const std::string& folder) {
        error_ =
            ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::string& name) {
                if (IsMp3File(entry, name)) {
                    mp3Files_.push_back(name);
                }
                std::error_code error;
                if (entry.is_regular_file(error)) {
                    files_.insert(name);
                    auto [it, inserted] = byFoldedName_.try_emplace(FoldedName(name), name);
                    if (!inserted && name < it->second) {
                        it->second = name; // two names that differ in case only: always the same
                    }
                }
                return true;
            });
    }

    const std::vector<std::string>& Mp3Files() const { return mp3Files_; }
    // Why the folder could not be listed (fully), if it could not.
    const std::error_code& Error() const { return error_; }

    // The actual name of the file called name without regard to case; empty when none.
    std::string Find(const std::string& name) const {
        if (files_.contains(name)) {
            return name;
        }
        const auto it = byFoldedName_.find(FoldedName(name));
        return it != byFoldedName_.end() ? it->second : std::string();
    }

    // The last of the candidate names that the folder holds, as the folder spells it.
    std::string LastFound(const std::array<std::string, 4>& candidates) const {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            std::string actual = Find(*it);
            if (!actual.empty()) {
                return actual;
            }
        }
        return {};
    }

private:
    std::error_code error_;
    std::vector<std::string> mp3Files_;
    std::unordered_set<std::string> files_;
    std::unordered_map<std::string, std::string> byFoldedName_;
};

// A picture named after the track wins over the album's, and JPEG over BMP.
void PickPicture(const AlbumFolder& folder, const std::string& albumDir,
                 const std::array<std::string, 4>& candidates, PictureKind kind,
                 PictureCache& cache, PictureRef& picture, std::string& path) {
    const std::string name = folder.LastFound(candidates);
    if (name.empty()) {
        return;
    }
    const std::string fullPath = albumDir + name;
    picture = cache.Get(fullPath, kind);
    if (picture != nullptr) {
        path = fullPath;
    }
}

void FillRecord(TrackRecord& record, const TMPEGAudio& audio, const std::string& albumDir,
                const std::string& subDir, const std::string& fileName, const std::string& baseName,
                int runningNumber, int trackNo) {
    record.Album = audio.Data.Album;
    record.Artist = audio.Artist();
    record.RunningNumber = runningNumber;
    record.Title = audio.Title();
    record.BaseName = baseName;
    record.TimeText = FormatTrackTime(audio.Data.Duration);
    record.VersionInfo = audio.VersionText() + " Layer " + audio.LayerText();
    record.ModeInfo = audio.ModeText();
    // A Xing file has no one bit rate (BitRate is -1); the page shows its mean.
    const int bitRate = audio.Data.BitRate < 0 ? audio.AverageBitRate() : audio.Data.BitRate;
    record.BitRateInfo = std::to_string(bitRate) + " kBit/s";
    record.SampleRateInfo = std::to_string(audio.Data.SampleRate) + " Hz";
    record.AlbumDir = albumDir;
    record.SubDir = subDir;
    record.FileName = fileName;
    record.TrackNo = trackNo;
}

} // namespace

FoundAlbums FindAlbums(const std::string& root) {
    if (root.empty()) {
        return {};
    }
    const std::string base = WithOneSlash(root);
    std::error_code error;
    if (!fs::is_directory(text::PathFromUtf8(base), error)) {
        return {};
    }

    FoundAlbums found;
    std::vector<std::string> subDirs;
    if (HoldsMp3File(base, error)) {
        subDirs.emplace_back();
    }
    if (error) {
        found.unreadable.push_back(CannotRead(base, error));
        return found;
    }
    error = ForEachEntry(base, [&](const fs::directory_entry& entry, const std::string& name) {
        std::error_code statusError;
        if (IsHidden(name) ||
            entry.symlink_status(statusError).type() != fs::file_type::directory) {
            return true;
        }
        const std::string folder = base + name + '/';
        std::error_code listError;
        if (HoldsAlbumFiles(folder, name, listError)) {
            subDirs.push_back(name + '/');
        } else if (listError) {
            found.unreadable.push_back(CannotRead(folder, listError));
        }
        return true;
    });
    if (error) {
        found.unreadable.push_back(CannotRead(base, error));
    }
    std::sort(found.unreadable.begin(), found.unreadable.end());

    // Every album folder is the root plus its relative name, so one sort orders both lists.
    const text::NameOrder order;
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(subDirs.size());
    for (std::string& subDir : subDirs) {
        keyed.emplace_back(text::NameOrder::Key(subDir), std::move(subDir));
    }
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (a.second.empty() || b.second.empty()) {
            return a.second.empty() && !b.second.empty();
        }
        return order.Less(a.first, a.second, b.first, b.second);
    });

    for (auto& [key, subDir] : keyed) {
        found.dirs.push_back(base + subDir);
        found.subDirs.push_back(std::move(subDir));
    }
    return found;
}

std::vector<std::string> ListMp3Files(const std::string& folder) {
    std::vector<std::string> files;
    ForEachEntry(WithOneSlash(folder),
                 [&](const fs::directory_entry& entry, const std::string& name) {
                     if (IsMp3File(entry, name)) {
                         files.push_back(name);
                     }
                     return true;
                 });
    return files;
}

std::optional<AlbumList> LoadCollection(const std::string& root, PictureLoader& pictures,
                                        const LoadCallbacks& callbacks) {
    const FoundAlbums found = FindAlbums(root);
    for (const std::string& message : found.unreadable) {
        if (callbacks.folderError) {
            callbacks.folderError(message);
        }
    }

    // A folder emptied since it was found is no album: every album has a track.
    AlbumList albums;
    std::vector<std::string> subDirs;
    std::vector<AlbumFolder> folders;
    int total = 0;
    for (std::size_t i = 0; i < found.dirs.size(); ++i) {
        AlbumFolder folder(found.dirs[i]);
        if (folder.Error() && callbacks.folderError) {
            callbacks.folderError(CannotRead(found.dirs[i], folder.Error()));
        }
        if (!folder.Mp3Files().empty()) {
            total += static_cast<int>(folder.Mp3Files().size());
            albums.AlbumDirs.push_back(found.dirs[i]);
            subDirs.push_back(found.subDirs[i]);
            folders.push_back(std::move(folder));
        }
    }
    if (albums.IsEmpty()) {
        return std::nullopt;
    }
    albums.Tracks.resize(albums.AlbumDirs.size());

    if (callbacks.started) {
        callbacks.started(total);
    }
    TMPEGAudio audio;
    PictureCache cache(pictures, callbacks.pictureError);
    int processed = 0;
    for (std::size_t i = 0; i < albums.AlbumDirs.size(); ++i) {
        const std::string& albumDir = albums.AlbumDirs[i];
        const AlbumFolder& folder = folders[i];
        const std::vector<std::string>& files = folder.Mp3Files();
        for (std::size_t j = 0; j < files.size(); ++j) {
            const auto fileStart = std::chrono::steady_clock::now();
            ++processed;
            const std::string& fileName = files[j];
            const std::string baseName = fileName.substr(0, fileName.size() - kMp3Extension.size());

            TrackRecord& record = albums.Tracks[i].emplace_back();
            audio.Data.FileName = albumDir + fileName;
            audio.Load();
            FillRecord(record, audio, albumDir, subDirs[i], fileName, baseName, processed,
                       static_cast<int>(j) + 1);
            // The pictures an output wrote beside its title (with the title's ".bin") are the
            // page itself, never the title's cover.
            const bool ownOutput = !folder.Find(baseName + ".bin").empty();
            PickPicture(folder, albumDir,
                        {"ALBUM.BMP", "ALBUM.JPG", ownOutput ? std::string() : baseName + ".bmp",
                         ownOutput ? std::string() : baseName + ".jpg"},
                        PictureKind::Cover, cache, record.Cover, record.CoverPath);
            PickPicture(
                folder, albumDir,
                {"BACKGR.BMP", "BACKGR.JPG", "!" + baseName + ".bmp", "!" + baseName + ".jpg"},
                PictureKind::Background, cache, record.Background, record.BackgroundPath);
            record.CutTexts();

            if (callbacks.fileDone) {
                const std::chrono::duration<double> took =
                    std::chrono::steady_clock::now() - fileStart;
                callbacks.fileDone(processed, total, took.count());
            }
        }
    }

    SortAlbumTracks(albums);
    albums.CurrentAlbum = 0;
    return albums;
}

} // namespace album
