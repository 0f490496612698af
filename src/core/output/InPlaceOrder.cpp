#include "core/output/InPlaceOrder.h"

#include "core/output/OutputTree.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace output {
namespace {

// Every slash at the end taken off, the root's too, so that "/" and "" name the same root.
std::string WithoutEverySlash(std::string folder) {
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string NameOf(const std::string& path) {
    const std::string bare = WithoutEverySlash(path);
    return bare.substr(bare.find_last_of('/') + 1);
}

std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The positions 0 ... count-1 with the numbered ones first, by number, the others after them
// in their order; keep[i] pins position i to the front (the root's album).
template <typename NumberOf>
std::vector<std::size_t> NumberedFirst(std::size_t count, NumberOf numberOf,
                                       const std::vector<bool>& pinned) {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Rank 0 is pinned, 1 numbered, 2 neither. With numbers {none, 3, none, 1} and nothing pinned,
    // the ranks are 2, 1, 2, 1 and the order returned is 3, 1, 0, 2.
    const auto rank = [&](std::size_t i) { return pinned[i] ? 0 : numberOf(i) ? 1 : 2; };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rank(a) != rank(b)) {
            return rank(a) < rank(b);
        }
        // Equal numbers, and two entries that share rank 0 or 2, compare as equal here, and the
        // stable sort leaves them in their old order.
        return rank(a) == 1 && *numberOf(a) < *numberOf(b);
    });
    return order;
}

// Numbers run on from the smallest one in the collection, not from that of the record now in
// front, which may have been moved there. Two albums of two titles starting at 5 get 5, 6 and 7,
// 8, while TrackNo is 1, 2 in both.
void Renumber(AlbumList& albums) {
    std::int32_t first = 0;
    bool seen = false;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (const TrackRecord& record : tracks) {
            first = seen ? std::min(first, record.RunningNumber) : record.RunningNumber;
            seen = true;
        }
    }
    std::int32_t running = first;
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        std::int32_t trackNo = 0;
        for (TrackRecord& record : tracks) {
            record.RunningNumber = running++;
            record.TrackNo = ++trackNo;
        }
    }
}

// With number and name, an album or title named "NNNN-Name" is one an earlier run in place
// gave a number; it stands in the wrong place when that is not the number it gets now.
bool NumberedElsewhere(const std::string& name, long long number, Naming naming) {
    // A bare "0003" has no name part and doesn't count. "0002-Live" gives true when its number is
    // to be 3, false when it is 2.
    const std::optional<long long> own = OutputNumberOf(name);
    return naming == Naming::NumberName && own && name.find('-') != std::string::npos &&
           *own != number;
}

bool AlbumsClash(const AlbumList& albums, const std::string& outputRoot, Naming naming) {
    const std::vector<std::string> targets = InPlaceAlbumDirs(albums, outputRoot, naming);
    std::set<std::string> folders;
    for (const std::string& dir : albums.AlbumDirs) {
        folders.insert(WithoutEverySlash(dir));
    }
    int rootOffset = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const std::string target = WithoutEverySlash(targets[i]);
        const std::string subDir = WithoutEverySlash(AlbumSubDir(albums, i));
        rootOffset = subDir.empty() ? 1 : rootOffset;
        if ((target != WithoutEverySlash(albums.AlbumDirs[i]) && folders.count(target) != 0) ||
            (!subDir.empty() && subDir.find('/') == std::string::npos &&
             NumberedElsewhere(subDir, static_cast<long long>(i) + 1 - rootOffset, naming))) {
            return true;
        }
    }
    return false;
}

// Whether a title of the album would be renamed to the name another title has now.
bool TitlesClash(const std::vector<TrackRecord>& tracks, Naming naming) {
    std::set<std::string> names;
    for (const TrackRecord& record : tracks) {
        names.insert(record.FileName);
    }
    for (const TrackRecord& record : tracks) {
        const std::string target =
            NameOf(InPlaceTitleBase("", record.RunningNumber, record.FileName, naming)) +
            FileExtension(record.FileName);
        if ((target != record.FileName && names.count(target) != 0) ||
            NumberedElsewhere(WithoutExtension(record.FileName), record.RunningNumber, naming)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> InPlaceAlbumDirs(const AlbumList& albums, const std::string& outputRoot,
                                          Naming naming) {
    std::vector<std::string> dirs = AlbumOutputDirs(albums, outputRoot, naming);
    if (naming != Naming::NumberName) {
        return dirs;
    }
    const std::string root = WithoutEverySlash(outputRoot) + "/";
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const std::string subDir = AlbumSubDir(albums, i);
        const std::string number = NameOf(dirs[i]).substr(0, NameOf(dirs[i]).find('-'));
        // Only a folder directly below the root has the name the run gives it.
        if (!subDir.empty() && subDir.find('/') + 1 == subDir.size() &&
            subDir.starts_with(number + "-") && OutputNumberOf(WithoutEverySlash(subDir))) {
            // A name FAT does not take is made one, as a new folder's name would be.
            dirs[i] =
                root +
                NumberedName(number, WithoutEverySlash(subDir).substr(number.size() + 1), 255) +
                "/";
        }
    }
    return dirs;
}

std::string InPlaceTitleBase(const std::string& albumOutputDir, int runningNumber,
                             const std::string& fileName, Naming naming) {
    const std::string stem = WithoutExtension(fileName);
    const std::string number = NameOf(TitleBasePath("", runningNumber, "", Naming::Number));
    if (naming == Naming::NumberName && stem.starts_with(number + "-") &&
        stem.size() > number.size() + 1) {
        return WithoutEverySlash(albumOutputDir) + "/" +
               NumberedName(number, stem.substr(number.size() + 1), MostTitleBaseBytes(fileName));
    }
    return TitleBasePath(albumOutputDir, runningNumber, fileName, naming);
}

bool OrderForInPlace(AlbumList& albums, const std::string& outputRoot, Naming naming) {
    bool changed = false;
    if (AlbumsClash(albums, outputRoot, naming)) {
        std::vector<bool> pinned;
        std::vector<std::optional<long long>> numbers;
        for (std::size_t i = 0; i < albums.Tracks.size(); ++i) {
            const std::string subDir = WithoutEverySlash(AlbumSubDir(albums, i));
            pinned.push_back(subDir.empty());
            // Only a folder directly below the root can have been numbered by a run.
            numbers.push_back(subDir.find('/') == std::string::npos ? OutputNumberOf(subDir)
                                                                    : std::nullopt);
        }
        const std::vector<std::size_t> order = NumberedFirst(
            albums.AlbumDirs.size(), [&](std::size_t i) { return numbers[i]; }, pinned);
        AlbumList sorted;
        for (const std::size_t i : order) {
            sorted.AlbumDirs.push_back(std::move(albums.AlbumDirs[i]));
            sorted.Tracks.push_back(std::move(albums.Tracks[i]));
        }
        albums.AlbumDirs = std::move(sorted.AlbumDirs);
        albums.Tracks = std::move(sorted.Tracks);
        Renumber(albums);
        changed = true;
    }
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        if (!TitlesClash(tracks, naming)) {
            continue;
        }
        std::vector<std::optional<long long>> numbers;
        for (const TrackRecord& record : tracks) {
            numbers.push_back(OutputNumberOf(WithoutExtension(record.FileName)));
        }
        const std::vector<std::size_t> order = NumberedFirst(
            tracks.size(), [&](std::size_t i) { return numbers[i]; },
            std::vector<bool>(tracks.size(), false));
        std::vector<TrackRecord> sorted;
        for (const std::size_t i : order) {
            sorted.push_back(std::move(tracks[i]));
        }
        tracks = std::move(sorted);
        Renumber(albums);
        changed = true;
    }
    if (changed) {
        albums.CurrentAlbum = 0;
    }
    return changed;
}

} // namespace output
