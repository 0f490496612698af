#pragma once

#include "core/album/AlbumList.h"
#include "core/album/Picture.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reads a folder tree into a collection: the root and each of its immediate sub-folders
// that hold MP3 files are the albums; every file is analysed, its pictures picked up beside
// it, and the albums sorted and numbered.
namespace album {

struct FoundAlbums {
    std::vector<std::string> dirs;    // full paths ending in "/", sorted without regard to case
    std::vector<std::string> subDirs; // relative names ending in "/", the root's empty
    // A message for each folder that could not be read (the root, or one of its sub-folders,
    // which may hold an album), naming the folder and the reason; sorted.
    std::vector<std::string> unreadable;
};

// The albums under root (a folder ending in "/"); none when root does not exist.
FoundAlbums FindAlbums(const std::string& root);

// The MP3 files of a folder (ordinary files whose name ends in ".mp3" in any case; no
// hidden files), in the order the folder lists them.
std::vector<std::string> ListMp3Files(const std::string& folder);

struct LoadCallbacks {
    // Before the first file, with the number of files.
    std::function<void(int total)> started;
    // After each file: files done so far, the total, and the seconds the last file took.
    std::function<void(int processed, int total, double fileSeconds)> fileDone;
    // A picture beside the files that could not be decoded; the load goes on without it.
    std::function<void(const std::string& message)> pictureError;
    // A folder that could not be read; the load goes on with the others.
    std::function<void(const std::string& message)> folderError;
};

// The collection of root, sorted and numbered, with CurrentAlbum 0; nothing when root
// holds no album.
std::optional<AlbumList> LoadCollection(const std::string& root, PictureLoader& pictures,
                                        const LoadCallbacks& callbacks);

} // namespace album
