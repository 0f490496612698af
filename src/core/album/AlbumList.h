#pragma once

#include "core/album/CollectionRules.h"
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

// Orders every album's tracks and numbers them (see NumberAlbumTracks).
//
// Classic: by BaseName without regard to case; the titles of the album folder itself come
// first, then each disc's in disc order ("CD2" before "CD10").
//
// Today: by DiscNumber, then TrackNumber; within a disc the titles without a number follow
// the numbered ones. Titles that these leave equal are in natural name order: a run of digits
// counts by its value ("2" before "10"), the rest without regard to case.
void SortAlbumTracks(AlbumList& albums,
                     album::CollectionRules rules = album::CollectionRules::Classic);

// Numbers the tracks in the order they stand: RunningNumber 1, 2, 3 ... through all albums,
// TrackNo from 1 within each album.
void NumberAlbumTracks(AlbumList& albums);

// Whether a title names an artist of its own: an empty artist does not, nor the placeholder
// of a file whose tags and names give none (TMPEGAudio::UnknownArtist).
bool NamesArtist(const TrackRecord& record);

// The artist that names an album by today's rules: the album artist its titles give (the
// first in album order), else the one artist that its titles name (see NamesArtist), else the
// first title's; empty when the titles name different artists.
std::string AlbumArtistOf(const std::vector<TrackRecord>& tracks);

// Whether the titles name different artists: a compilation, whose rows name each title's.
bool ArtistsDiffer(const std::vector<TrackRecord>& tracks);

// The artist that the page's header shows for an album by today's rules: AlbumArtistOf, and
// for a compilation the text for various artists.
std::string HeaderArtistOf(const std::vector<TrackRecord>& tracks);

// The disc folder a track lies in below its album's folder ("CD1/"); empty for a track of the
// album folder itself.
std::string DiscFolderOf(const TrackRecord& record, const std::string& albumDir);

// The album's folder relative to the collection root, ending in "/" ("" for the root): its
// first track's SubDir without the disc folder.
std::string AlbumSubDir(const AlbumList& albums, std::size_t album);
