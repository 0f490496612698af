#pragma once

#include "core/album/TrackRecord.h"

#include <string>
#include <vector>

// The collection: albums in folder order, each an array of its tracks in album order.
struct AlbumList {
    std::vector<std::string> AlbumDirs;           // full paths ending in "/"
    std::vector<std::vector<TrackRecord>> Tracks; // Tracks[i] belongs to AlbumDirs[i]
    int CurrentAlbum = 0;

    bool IsEmpty() const { return AlbumDirs.empty(); }
    int AlbumCount() const { return static_cast<int>(AlbumDirs.size()); }
    int TrackCount(int album) const {
        return static_cast<int>(Tracks[static_cast<std::size_t>(album)].size());
    }
    std::vector<TrackRecord>& Current() { return Tracks[static_cast<std::size_t>(CurrentAlbum)]; }
    const std::vector<TrackRecord>& Current() const {
        return Tracks[static_cast<std::size_t>(CurrentAlbum)];
    }
};

// Orders every album's tracks by BaseName without regard to case and numbers them:
// RunningNumber 1, 2, 3 ... through all albums, TrackNo from 1 within each album.
void SortAlbumTracks(AlbumList& albums);
