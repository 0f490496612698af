#include "core/album/ProjectFile.h"

#include "core/album/PictureCache.h"
#include "core/text/NameOrder.h"
#include "core/text/Utf8Path.h"

#include <QByteArray>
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

// Records in file order, or nothing with the message when the file is no project.
std::optional<std::vector<TrackRecord>> ReadRecords(const std::string& path, std::string& error) {
    QFile file(ToQString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "The project " + path + " cannot be opened: " + file.errorString().toStdString();
        return std::nullopt;
    }
    // One read of the whole file: it is checked completely before anything is built from it.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = "The project " + path + " cannot be read: " + file.errorString().toStdString();
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size == 0) {
        error = "The project " + path + " is empty.";
        return std::nullopt;
    }
    if (size % kRecordSize != 0) {
        error = "The project " + path + " is damaged: its " + std::to_string(size) +
                " bytes are no whole number of " + std::to_string(kRecordSize) + "-byte records.";
        return std::nullopt;
    }

    std::vector<TrackRecord> records;
    records.reserve(size / kRecordSize);
    for (std::size_t at = 0; at < size; at += kRecordSize) {
        std::string problem;
        std::optional<TrackRecord> record =
            DeserializeCheckedTrack(std::string_view(bytes.constData() + at, kRecordSize), problem);
        if (!record) {
            error = "The project " + path + " is damaged: record " +
                    std::to_string(at / kRecordSize + 1) + ": " + problem + ".";
            return std::nullopt;
        }
        records.push_back(std::move(*record));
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
// is gone gives no picture.
void FindPictures(AlbumList& albums, PictureCache& cache) {
    std::unordered_map<std::string, bool> exists;
    const auto pictureOf = [&](const std::string& path) -> PictureRef {
        if (path.empty()) {
            return nullptr;
        }
        auto [it, unknown] = exists.try_emplace(path, false);
        if (unknown) {
            std::error_code error;
            it->second = std::filesystem::is_regular_file(text::PathFromUtf8(path), error);
        }
        return it->second ? cache.Get(path) : nullptr;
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
    const std::size_t albumCount = std::min(albums.AlbumDirs.size(), albums.Tracks.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < albumCount; ++i) {
        count += albums.Tracks[i].size();
    }
    // The whole file is made in memory and written in one go.
    QByteArray bytes(static_cast<qsizetype>(count * kRecordSize), Qt::Uninitialized);
    char* at = bytes.data();
    for (std::size_t i = 0; i < albumCount; ++i) {
        for (const TrackRecord& record : albums.Tracks[i]) {
            const TrackBytes recordBytes = SerializeTrack(record);
            std::memcpy(at, recordBytes.data(), kRecordSize);
            at += kRecordSize;
        }
    }

    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString().toStdString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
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
