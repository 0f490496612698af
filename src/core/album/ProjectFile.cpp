#include "core/album/ProjectFile.h"

#include "core/album/PictureCache.h"
#include "core/text/NameOrder.h"
#include "core/text/Utf8Path.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace album {

namespace {

constexpr std::size_t kRecordSize = TrackRecord::kSize;

QString ToQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Records in file order, or nothing with the message when the file is no project. The file
// is read in blocks through one small buffer and every record checked as it comes; nothing
// outside this function sees a record before the whole file has passed.
std::optional<std::vector<TrackRecord>> ReadRecords(const std::string& path, std::string& error) {
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = "The project " + path + " cannot be opened: " + file.errorString().toStdString();
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(file.size());
    if (size == 0) {
        error = "The project " + path + " is empty.";
        return std::nullopt;
    }
    if (size % kRecordSize != 0) {
        error = "The project " + path + " is damaged: its " + std::to_string(size) +
                " bytes are no whole number of " + std::to_string(kRecordSize) + "-byte records.";
        return std::nullopt;
    }

    const std::size_t count = size / kRecordSize;
    std::vector<TrackRecord> records;
    records.reserve(count);
    constexpr std::size_t kBlockRecords = 64;
    std::vector<char> block(kBlockRecords * kRecordSize);
    while (records.size() < count) {
        const std::size_t wanted = std::min(kBlockRecords, count - records.size());
        const auto blockSize = static_cast<qint64>(wanted * kRecordSize);
        if (file.read(block.data(), blockSize) != blockSize) {
            error = "The project " + path + " cannot be read: " + file.errorString().toStdString();
            return std::nullopt;
        }
        for (std::size_t i = 0; i < wanted; ++i) {
            std::string problem;
            std::optional<TrackRecord> record = DeserializeCheckedTrack(
                std::string_view(block.data() + i * kRecordSize, kRecordSize), problem);
            if (!record) {
                error = "The project " + path + " is damaged: record " +
                        std::to_string(records.size() + 1) + ": " + problem + ".";
                return std::nullopt;
            }
            records.push_back(std::move(*record));
        }
    }
    return records;
}

// Puts the records into albums by their AlbumDir: folders that differ only in case are one
// album, spelt as its first record spells it; the albums are ordered as a folder load orders
// them, and each keeps its records in file order.
AlbumList GroupIntoAlbums(std::vector<TrackRecord> records) {
    std::vector<std::string> dirs;
    std::vector<QString> keys;
    std::vector<std::vector<TrackRecord>> tracks;
    std::unordered_map<std::string, std::size_t> bySpelling;
    QHash<QString, std::size_t> byKey;
    for (TrackRecord& record : records) {
        auto [spelt, isNewSpelling] = bySpelling.try_emplace(record.AlbumDir, dirs.size());
        if (isNewSpelling) {
            QString key = text::NameOrder::Key(record.AlbumDir);
            const auto known = byKey.constFind(key);
            if (known != byKey.constEnd()) {
                spelt->second = known.value();
            } else {
                byKey.insert(key, dirs.size());
                dirs.push_back(record.AlbumDir);
                keys.push_back(std::move(key));
                tracks.emplace_back();
            }
        }
        tracks[spelt->second].push_back(std::move(record));
    }

    std::vector<std::size_t> order(dirs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const text::NameOrder names;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return names.Less(keys[a], dirs[a], keys[b], dirs[b]);
    });

    AlbumList albums;
    albums.AlbumDirs.reserve(dirs.size());
    albums.Tracks.reserve(dirs.size());
    for (const std::size_t index : order) {
        albums.AlbumDirs.push_back(std::move(dirs[index]));
        albums.Tracks.push_back(std::move(tracks[index]));
    }
    return albums;
}

// Gives every record the pictures its paths name, each file decoded once; a path whose file
// is gone gives no picture. A project whose folders were moved names many files of a few
// folders that are gone: a missing folder answers for all of its files.
void FindPictures(AlbumList& albums, PictureCache& cache) {
    std::unordered_map<std::string, bool> folderExists;
    std::unordered_map<std::string, bool> fileExists;
    const auto exists = [](const std::string& path, bool folder) {
        std::error_code error;
        const std::filesystem::path fsPath = text::PathFromUtf8(path);
        return folder ? std::filesystem::is_directory(fsPath, error)
                      : std::filesystem::is_regular_file(fsPath, error);
    };
    const auto pictureOf = [&](const std::string& path) -> PictureRef {
        if (path.empty()) {
            return nullptr;
        }
        auto [file, unknownFile] = fileExists.try_emplace(path, false);
        if (unknownFile) {
            const std::string folder = path.substr(0, path.find_last_of('/') + 1);
            auto [dir, unknownDir] = folderExists.try_emplace(folder, false);
            if (unknownDir) {
                dir->second = folder.empty() || exists(folder, true);
            }
            file->second = dir->second && exists(path, false);
        }
        return file->second ? cache.Get(path) : nullptr;
    };
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (TrackRecord& record : tracks) {
            record.Cover = pictureOf(record.CoverPath);
            record.Background = pictureOf(record.BackgroundPath);
        }
    }
}

} // namespace

bool SaveProject(const AlbumList& albums, const std::string& path, std::string& error) {
    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString().toStdString();
        return false;
    }
    // The records go out in blocks through one small buffer: a buffer for the whole file
    // would cost more in fresh memory than the writing itself.
    constexpr std::size_t kBlockRecords = 64;
    std::vector<char> block(kBlockRecords * kRecordSize);
    std::size_t filled = 0;
    const auto flush = [&] {
        const auto size = static_cast<qint64>(filled * kRecordSize);
        filled = 0;
        return file.write(block.data(), size) == size;
    };
    const std::size_t albumCount = std::min(albums.AlbumDirs.size(), albums.Tracks.size());
    for (std::size_t i = 0; i < albumCount; ++i) {
        for (const TrackRecord& record : albums.Tracks[i]) {
            const TrackBytes bytes = SerializeTrack(record);
            std::memcpy(block.data() + filled * kRecordSize, bytes.data(), kRecordSize);
            if (++filled == kBlockRecords && !flush()) {
                error = file.errorString().toStdString();
                file.cancelWriting();
                return false;
            }
        }
    }
    if (!flush() || !file.commit()) {
        error = file.errorString().toStdString();
        return false;
    }
    return true;
}

std::optional<LoadedProject> LoadProject(const std::string& path, PictureLoader& pictures,
                                         std::string& error) {
    std::optional<std::vector<TrackRecord>> records = ReadRecords(path, error);
    if (!records) {
        return std::nullopt;
    }
    LoadedProject project;
    project.albums = GroupIntoAlbums(std::move(*records));
    PictureCache cache(pictures, [&project](const std::string& message) {
        project.pictureErrors.push_back(message);
    });
    FindPictures(project.albums, cache);
    SortAlbumTracks(project.albums);
    project.albums.CurrentAlbum = 0;
    return project;
}

} // namespace album
