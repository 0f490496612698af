#pragma once

#include "core/album/AlbumList.h"
#include "core/album/AlbumScan.h"
#include "core/album/CollectionRules.h"
#include "core/album/Picture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reads a folder tree into a collection: the root and each of its immediate sub-folders
// that hold MP3 files are the albums; every file is analysed, its pictures picked up beside
// it, and the albums sorted and numbered.
namespace album {

struct LoadCallbacks {
    // Before the first file, with the number of files.
    std::function<void(int total)> started;
    // After each file: files done so far, the total, and the seconds the last file took.
    std::function<void(int processed, int total, double fileSeconds)> fileDone;
    // A picture beside the files that could not be decoded; the load goes on without it.
    std::function<void(const std::string& message)> pictureError;
    // A folder that could not be read; the load goes on with the others.
    std::function<void(const std::string& message)> folderError;
    // Something the user should know that is no failure (albums the rules leave out).
    std::function<void(const std::string& message)> notice;
    // After the messages of the search, the number of files it named or counted and does not
    // read (other kinds of audio, paths too long to open); not called when there are none.
    std::function<void(int files)> skipped;
};

// The collection of root read by the rules, sorted and numbered, with CurrentAlbum 0; nothing
// when root holds no album.
std::optional<AlbumList> LoadCollection(const std::string& root, PictureLoader& pictures,
                                        const LoadCallbacks& callbacks,
                                        CollectionRules rules = CollectionRules::Classic);

} // namespace album
