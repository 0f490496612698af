#pragma once

#include "core/album/AlbumList.h"
#include "core/album/CollectionRules.h"
#include "core/album/Picture.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Project files (".lrp"): the edited collection, nothing but its track records of 2380 bytes
// each, album after album and in album order within each. No header, no count: an album is
// made of the records that name its folder, and the pictures are found again by their paths.
namespace album {

// The most records a project may hold; a larger file is refused before anything is read.
inline constexpr std::size_t kMaxProjectRecords = 1000000;

// Writes every record of the collection to path. The file is written beside its target and
// renamed over it when complete, so a failed save leaves an existing project as it was.
// Nothing is written for a collection that the project could not hold as it is: albums
// whose paths are longer than a record's fields (they are named), or records that a load
// would refuse. False, with the reason, when it was not written.
bool SaveProject(const AlbumList& albums, const std::string& path, std::string& error);

// What to say after a save of the collection besides that it was saved: the texts that the
// project holds shortened, as their fields are too small for them (an edit made them longer),
// each named with its title's file and how many of its characters were kept; empty when
// every text fits.
std::string CutTextsNotice(const AlbumList& albums);

struct LoadedProject {
    AlbumList albums;
    // Pictures whose files exist but cannot be decoded; the records keep no picture.
    std::vector<std::string> pictureErrors;
};

// The collection of a project file, with CurrentAlbum 0: by the classic rules sorted by name
// and numbered, by today's in the order it was saved in and numbered so. The whole file
// is read and checked first: nothing, and a message naming the file (and the record for a
// damaged one), when it is no regular file, cannot be read, is empty, holds more than
// kMaxProjectRecords or no whole number of records, holds a record this program never
// writes (a track number beyond the project's count of records among them), or a record that names
// anything but an MP3 file below the root all of its records share (see CheckTrackPaths). Running
// out of memory is such a message too.
std::optional<LoadedProject> LoadProject(const std::string& path, PictureLoader& pictures,
                                         std::string& error,
                                         CollectionRules rules = CollectionRules::Classic);

} // namespace album
