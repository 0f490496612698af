#pragma once

#include "core/album/AlbumList.h"
#include "core/album/Picture.h"

#include <optional>
#include <string>
#include <vector>

// Project files (".lrp"): the edited collection, nothing but its track records of 2380 bytes
// each, album after album and in album order within each. No header, no count: an album is
// made of the records that name its folder, and the pictures are found again by their paths.
namespace album {

// Writes every record of the collection to path. The file is written beside its target and
// renamed over it when complete, so a failed save leaves an existing project as it was.
// False, with the reason, when it could not be written.
bool SaveProject(const AlbumList& albums, const std::string& path, std::string& error);

struct LoadedProject {
    AlbumList albums;
    // Pictures whose files exist but cannot be decoded; the records keep no picture.
    std::vector<std::string> pictureErrors;
};

// The collection of a project file, sorted and numbered, with CurrentAlbum 0. The whole file
// is read and checked first: nothing, and a message naming the file (and the record for a
// damaged one), when it cannot be read, is empty, is no whole number of records, or holds a
// record this program never writes.
std::optional<LoadedProject> LoadProject(const std::string& path, PictureLoader& pictures,
                                         std::string& error);

} // namespace album
