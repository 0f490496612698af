#include "core/album/ProjectFile.h"

#include "core/album/AlbumScan.h"
#include "core/album/PictureCache.h"
#include "core/i18n/Texts.h"
#include "core/io/AtomicFile.h"
#include "core/io/RegularFile.h"
#include "core/text/NameOrder.h"
#include "core/text/Utf8Path.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <new>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace album {

namespace {

constexpr std::size_t kRecordSize = TrackRecord::kSize;

// All records of a project lie below one root, the folder its collection was loaded from:
// the first record gives it, every later one must have the same.
class SharedRoot {
public:
    // origin names the first record in messages.
    explicit SharedRoot(std::string origin)
        : origin_(std::move(origin)) {}

    // For a record that passed CheckTrackPaths.
    bool Check(const TrackRecord& record, std::string& problem) {
        if (!known_) {
            root_ = CollectionRootOf(record);
            known_ = true;
            return true;
        }
        const std::string& dir = record.AlbumDir;
        if (dir.size() == root_.size() + record.SubDir.size() &&
            dir.compare(0, root_.size(), root_) == 0) {
            return true;
        }
        problem = i18n::Text("E208", {CollectionRootOf(record), root_, origin_});
        return false;
    }

private:
    std::string origin_;
    std::string root_;
    bool known_ = false;
};

// The numbers of a record in a project of `records` records. A load numbers every album
// again, so the running number may be any that is not negative (a start number the user set
// runs up to the largest); the track number is the record's place in its album, which no
// album of the project can hold beyond its count of records (0 stays tolerated: a record
// never numbered has it).
bool CheckNumbers(const TrackRecord& record, std::size_t records, std::string& problem) {
    if (static_cast<std::uint64_t>(record.TrackNo) > records) {
        problem = i18n::Text("E2643",
                             {"TrackNo", std::to_string(record.TrackNo), std::to_string(records)});
        return false;
    }
    return true;
}

// Records in file order, or nothing with the message when the file is no project. The file
// is read in blocks through one small buffer and every record checked as it comes; nothing
// outside this function sees a record before the whole file has passed.
std::optional<std::vector<TrackRecord>> ReadRecords(const std::string& path, std::string& error) {
    QFile file;
    std::string reason;
    if (!io::OpenRegular(file, path, reason)) {
        error = i18n::Text("E201", {path, reason});
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    if (size == 0) {
        error = i18n::Text("E202", {path});
        return std::nullopt;
    }
    // A sparse file may claim terabytes without holding a block: its size alone decides.
    if (size / kRecordSize > kMaxProjectRecords) {
        error =
            i18n::Text("E203", {path, std::to_string(size), std::to_string(kMaxProjectRecords)});
        return std::nullopt;
    }
    if (size % kRecordSize != 0) {
        error = i18n::Text("E204", {path, std::to_string(size), std::to_string(kRecordSize)});
        return std::nullopt;
    }

    const auto count = static_cast<std::size_t>(size / kRecordSize);
    std::vector<TrackRecord> records;
    SharedRoot root(i18n::Text("E209", {"1"}));
    constexpr std::size_t kBlockRecords = 64;
    std::vector<char> block(kBlockRecords * kRecordSize);
    while (records.size() < count) {
        const std::size_t wanted = std::min(kBlockRecords, count - records.size());
        const auto blockSize = static_cast<qint64>(wanted * kRecordSize);
        if (file.read(block.data(), blockSize) != blockSize) {
            error = i18n::Text("E205", {path, file.errorString().toStdString()});
            return std::nullopt;
        }
        for (std::size_t i = 0; i < wanted; ++i) {
            std::string problem;
            std::optional<TrackRecord> record = DeserializeCheckedTrack(
                std::string_view(block.data() + i * kRecordSize, kRecordSize), problem);
            if (!record || !CheckNumbers(*record, count, problem) ||
                !CheckTrackPaths(*record, problem) || !root.Check(*record, problem)) {
                error = i18n::Text("E206", {path, std::to_string(records.size() + 1), problem});
                return std::nullopt;
            }
            records.push_back(std::move(*record));
        }
    }
    return records;
}

// True when the collection can be written as a project that loads again as it is: every
// path fits its field, and every record passes the load's checks. Otherwise the reason,
// naming the albums.
bool CanBeSaved(const AlbumList& albums, std::string& error) {
    const std::size_t albumCount = std::min(albums.AlbumDirs.size(), albums.Tracks.size());
    std::vector<std::string> tooLong;
    std::string refused;
    std::optional<SharedRoot> root;
    std::size_t records = 0;
    for (std::size_t i = 0; i < albumCount; ++i) {
        records += albums.Tracks[i].size();
    }
    for (std::size_t i = 0; i < albumCount; ++i) {
        const std::vector<TrackRecord>& tracks = albums.Tracks[i];
        if (!root && !tracks.empty()) {
            root.emplace(i18n::Text("E210", {albums.AlbumDirs[i]}));
        }
        bool fits = true;
        for (const TrackRecord& record : tracks) {
            fits = fits && PathsFit(record);
            std::string problem;
            if (refused.empty() &&
                (!CheckNumbers(record, records, problem) || !CheckTrackPaths(record, problem) ||
                 !root->Check(record, problem))) {
                refused = i18n::Text("E211", {albums.AlbumDirs[i], problem});
            }
        }
        if (!fits) {
            tooLong.push_back(albums.AlbumDirs[i]);
        }
    }
    if (!tooLong.empty()) {
        constexpr std::size_t kNamed = 10;
        std::string named;
        for (std::size_t i = 0; i < tooLong.size() && i < kNamed; ++i) {
            named += (i == 0 ? "" : ", ") + tooLong[i];
        }
        if (tooLong.size() > kNamed) {
            named = i18n::Text("E213", {named, std::to_string(tooLong.size() - kNamed)});
        }
        error = i18n::Text("E212", {named});
        return false;
    }
    if (!refused.empty()) {
        error = refused;
        return false;
    }
    return true;
}

// The folder a folder path ending in "/" lies in, with its "/"; and the last folder's name.
std::string ParentOf(const std::string& dir) {
    const std::size_t slash = dir.rfind('/', dir.size() >= 2 ? dir.size() - 2 : 0);
    return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

bool IsDiscFolder(const std::string& dir) {
    const std::string parent = ParentOf(dir);
    return !parent.empty() && DiscNumber(dir.substr(parent.size(), dir.size() - parent.size() - 1));
}

// Puts the records into albums by their AlbumDir: folders that differ only in case are one
// album, spelt as its first record spelt it; the albums are ordered as a folder load orders
// them, and each keeps its records in file order.
//
// The titles of a disc folder ("CD2/") lie in a folder of their own but belong to the album
// above it. A project does not say so, but a load numbers them on through the album: a disc
// folder's record joins the album just before it when its TrackNo continues that album's and
// the disc lies directly below the album's folder (or beside the disc that album was found in
// so far, which makes their parent the album). Separate albums always count from 1, so two
// albums never merge. A disc folder deeper than one level below the root can only come from a
// load of every level, which made its parent the album.
AlbumList GroupIntoAlbums(std::vector<TrackRecord> records) {
    std::vector<std::string> dirs;
    std::vector<QString> keys;
    std::vector<std::vector<TrackRecord>> tracks;
    std::unordered_map<std::string, std::size_t> bySpelling;
    QHash<QString, std::size_t> byKey;
    const auto sameFolder = [](const std::string& a, const std::string& b) {
        return a == b || text::NameOrder::Key(a) == text::NameOrder::Key(b);
    };
    std::optional<std::size_t> previous;
    for (TrackRecord& record : records) {
        const std::string& dir = record.AlbumDir;
        const bool disc = IsDiscFolder(dir);
        const std::string parent = disc ? ParentOf(dir) : std::string();
        if (previous && disc && !tracks[*previous].empty() &&
            std::int64_t{record.TrackNo} == std::int64_t{tracks[*previous].back().TrackNo} + 1 &&
            !sameFolder(dir, dirs[*previous])) {
            std::string& albumDir = dirs[*previous];
            if (sameFolder(parent, albumDir)) {
                tracks[*previous].push_back(std::move(record));
                continue;
            }
            QString parentKey = text::NameOrder::Key(parent);
            if (IsDiscFolder(albumDir) && sameFolder(ParentOf(albumDir), parent) &&
                !byKey.contains(parentKey)) {
                albumDir = parent;
                keys[*previous] = parentKey;
                byKey.insert(std::move(parentKey), *previous);
                bySpelling.emplace(parent, *previous);
                tracks[*previous].push_back(std::move(record));
                continue;
            }
        }
        const bool deepDisc =
            disc && std::count(record.SubDir.begin(), record.SubDir.end(), '/') >= 2;
        const std::string albumDir = deepDisc ? parent : dir;
        auto [spelt, isNewSpelling] = bySpelling.try_emplace(albumDir, dirs.size());
        if (isNewSpelling) {
            QString key = text::NameOrder::Key(albumDir);
            const auto known = byKey.constFind(key);
            if (known != byKey.constEnd()) {
                spelt->second = known.value();
            } else {
                byKey.insert(key, dirs.size());
                dirs.push_back(albumDir);
                keys.push_back(std::move(key));
                tracks.emplace_back();
            }
        }
        previous = spelt->second;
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
    const auto pictureOf = [&](const std::string& path, PictureKind kind) -> PictureRef {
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
        return file->second ? cache.Get(path, kind) : nullptr;
    };
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (TrackRecord& record : tracks) {
            record.Cover = pictureOf(record.CoverPath, PictureKind::Cover);
            record.Background = pictureOf(record.BackgroundPath, PictureKind::Background);
        }
    }
}

// "the title of /m/A/01 x.mp3 (85 of 200 characters kept)".
std::string CutTextName(const TrackRecord& record, const LongText& cut) {
    const auto key = [&cut] {
        if (cut.text == &TrackRecord::Title) {
            return "E2872";
        }
        if (cut.text == &TrackRecord::Artist) {
            return "E2873";
        }
        if (cut.text == &TrackRecord::Album) {
            return "E2874";
        }
        return cut.text == &TrackRecord::BaseName ? "E2875" : "E2876";
    };
    const std::string& full = record.*cut.text;
    const auto characters = [](std::string_view utf8) {
        return std::count_if(utf8.begin(), utf8.end(), [](char byte) {
            return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
        });
    };
    return i18n::Text("E2877",
                      {i18n::Text(key(), {record.AlbumDir + record.FileName}),
                       std::to_string(characters(std::string_view(full).substr(0, cut.kept))),
                       std::to_string(characters(full))});
}

} // namespace

std::string CutTextsNotice(const AlbumList& albums) {
    constexpr std::size_t kNamed = 10;
    std::string named;
    std::size_t count = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            for (const LongText& cut : TextsLongerThanTheirFields(record)) {
                if (count++ < kNamed) {
                    named += (named.empty() ? "" : ", ") + CutTextName(record, cut);
                }
            }
        }
    }
    if (count == 0) {
        return {};
    }
    if (count > kNamed) {
        named = i18n::Text("E213", {named, std::to_string(count - kNamed)});
    }
    return i18n::Text("E2871", {named});
}

bool SaveProject(const AlbumList& albums, const std::string& path, std::string& error) {
    if (!CanBeSaved(albums, error)) {
        return false;
    }
    io::AtomicFile file(path);
    if (!file.Open()) {
        error = file.Error();
        return false;
    }
    // The records go out in blocks through one small buffer: a buffer for the whole file
    // would cost more in fresh memory than the writing itself. Each record is made in its
    // place in the block, not copied there.
    constexpr std::size_t kBlockRecords = 64;
    static_assert(sizeof(TrackBytes) == kRecordSize);
    std::vector<TrackBytes> block(kBlockRecords);
    std::size_t filled = 0;
    const auto flush = [&] {
        const std::size_t size = filled * kRecordSize;
        filled = 0;
        return file.Write(block.data(), size);
    };
    const std::size_t albumCount = std::min(albums.AlbumDirs.size(), albums.Tracks.size());
    for (std::size_t i = 0; i < albumCount; ++i) {
        for (const TrackRecord& record : albums.Tracks[i]) {
            ::new (static_cast<void*>(&block[filled])) TrackBytes(SerializeTrack(record));
            if (++filled == kBlockRecords && !flush()) {
                error = file.Error();
                file.Cancel();
                return false;
            }
        }
    }
    if (!flush() || !file.Commit()) {
        error = file.Error();
        file.Cancel();
        return false;
    }
    return true;
}

std::optional<LoadedProject> LoadProject(const std::string& path, PictureLoader& pictures,
                                         std::string& error, CollectionRules rules) {
    // The collection on screen stays when this one does not fit in memory.
    try {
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
        // Today's order comes from tags that a project does not hold: the saved one stays.
        if (rules == CollectionRules::Today) {
            NumberAlbumTracks(project.albums);
        } else {
            SortAlbumTracks(project.albums);
        }
        project.albums.CurrentAlbum = 0;
        return project;
    } catch (const std::bad_alloc&) {
        error = i18n::Text("E207", {path});
        return std::nullopt;
    }
}

} // namespace album
