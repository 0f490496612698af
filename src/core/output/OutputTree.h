#pragma once

#include "core/album/AlbumList.h"
#include "core/output/OutputNaming.h"

#include <set>
#include <string>
#include <vector>

// The tree an output run writes, worked out from the collection before the run starts.
namespace output {

// The output folder of every album, in album order, each ending in "/". The root's own
// album writes into the output root itself, and once it has been met the sub-folders'
// numbers count from 0001.
std::vector<std::string> AlbumOutputDirs(const AlbumList& albums, const std::string& outputRoot,
                                         Naming naming);

// Every album folder (without its trailing "/") and every file a run writes: ".bin" and
// ".mp3" for each title, ".bmp", ".jpg", the videos and the logos' C sources as wanted.
std::set<std::string> OutputPaths(const AlbumList& albums, const std::string& outputRoot,
                                  Naming naming, bool wantBmp, bool wantJpg,
                                  VideoFiles video = VideoFiles::None, bool logoSource = false);

} // namespace output
