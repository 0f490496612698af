#pragma once

#include "core/album/TrackRecord.h"

#include <string>
#include <vector>

// The collection: albums in folder order, each an array of its tracks in album order. A
// track's AlbumDir is the folder of its file: the album's folder, or a disc folder directly
// below it ("CD1/") whose titles belong to the album.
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
// RunningNumber 1, 2, 3 ... through all albums, TrackNo from 1 within each album. The titles
// of the album folder itself come first, then each disc's in disc order ("CD2" before "CD10").
void SortAlbumTracks(AlbumList& albums);

// The disc folder a track lies in below its album's folder ("CD1/"); empty for a track of the
// album folder itself.
std::string DiscFolderOf(const TrackRecord& record, const std::string& albumDir);

// The album's folder relative to the collection root, ending in "/" ("" for the root): its
// first track's SubDir without the disc folder.
std::string AlbumSubDir(const AlbumList& albums, std::size_t album);
