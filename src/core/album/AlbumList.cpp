#include "core/album/AlbumList.h"

#include "core/text/NameOrder.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

void SortAlbumTracks(AlbumList& albums) {
    // File names are ordered as the user's locale orders texts, without regard to case.
    const text::NameOrder order;
    std::int32_t running = 0;
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        std::vector<QString> keys;
        keys.reserve(tracks.size());
        for (const TrackRecord& track : tracks) {
            keys.push_back(text::NameOrder::Key(track.BaseName));
        }

        // Names that compare equal keep a fixed order (their bytes), and records with the
        // very same name keep the order they had: each record gets exactly one place.
        std::vector<std::size_t> positions(tracks.size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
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
