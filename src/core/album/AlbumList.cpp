#include "core/album/AlbumList.h"

#include "core/album/AlbumScan.h"
#include "core/text/NameOrder.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <utility>

void SortAlbumTracks(AlbumList& albums) {
    // File names are ordered as the user's locale orders texts, without regard to case.
    const text::NameOrder order;
    std::int32_t running = 0;
    for (std::size_t index = 0; index < albums.Tracks.size(); ++index) {
        std::vector<TrackRecord>& tracks = albums.Tracks[index];
        const std::string albumDir =
            index < albums.AlbumDirs.size() ? albums.AlbumDirs[index] : std::string();
        std::vector<QString> keys;
        keys.reserve(tracks.size());
        // The album folder's own titles have disc -1; a folder that is no disc comes last.
        std::vector<int> discs;
        std::vector<std::string> discNames;
        std::vector<QString> discKeys;
        for (const TrackRecord& track : tracks) {
            keys.push_back(text::NameOrder::Key(track.BaseName));
            std::string disc = DiscFolderOf(track, albumDir);
            discs.push_back(disc.empty() ? -1
                                         : album::DiscNumber(disc.substr(0, disc.size() - 1))
                                               .value_or(std::numeric_limits<int>::max()));
            discKeys.push_back(text::NameOrder::Key(disc));
            discNames.push_back(std::move(disc));
        }

        // Names that compare equal keep a fixed order (their bytes), and records with the
        // very same name keep the order they had: each record gets exactly one place.
        std::vector<std::size_t> positions(tracks.size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
            if (discs[a] != discs[b]) {
                return discs[a] < discs[b];
            }
            if (discNames[a] != discNames[b]) {
                return order.Less(discKeys[a], discNames[a], discKeys[b], discNames[b]);
            }
            return order.Less(keys[a], tracks[a].BaseName, keys[b], tracks[b].BaseName);
        });

        std::vector<TrackRecord> sorted;
        sorted.reserve(tracks.size());
        for (const std::size_t index : positions) {
            TrackRecord& track = sorted.emplace_back(std::move(tracks[index]));
            track.RunningNumber = ++running;
            track.TrackNo = static_cast<std::int32_t>(sorted.size());
        }
        tracks = std::move(sorted);
    }
}

std::string DiscFolderOf(const TrackRecord& record, const std::string& albumDir) {
    const std::string& dir = record.AlbumDir;
    if (albumDir.empty() || dir.size() <= albumDir.size() || albumDir.back() != '/' ||
        dir.back() != '/') {
        return {};
    }
    std::string disc = dir.substr(albumDir.size());
    // One folder level below the album; anything else is the album folder itself.
    return disc.find('/') + 1 == disc.size() ? disc : std::string();
}

std::string AlbumSubDir(const AlbumList& albums, std::size_t album) {
    if (album >= albums.Tracks.size() || albums.Tracks[album].empty()) {
        return {};
    }
    const TrackRecord& first = albums.Tracks[album].front();
    const std::size_t disc =
        album < albums.AlbumDirs.size() ? DiscFolderOf(first, albums.AlbumDirs[album]).size() : 0;
    return first.SubDir.substr(0, first.SubDir.size() - std::min(disc, first.SubDir.size()));
}
