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

// The artist and album that name an album's video and stand in its tags: the texts its page's
// header shows, except the stand-ins of files without tags, "Unknown Artist" and "[notag]";
// for the album, the name of its folder then stands in.
std::pair<std::string, std::string> AlbumVideoTexts(const AlbumList& albums, int album);

// The path of an album's video: AlbumVideoName in the folder kVideoFolder at the top of the
// output root (in place, the collection's own root), named by the number of the album's
// output folder (0000 for the root's own album, which writes into the root) and by the artist
// and album its page's header shows; for files without tags, by the album's folder name.
std::string AlbumVideoPath(const AlbumList& albums, int album, const std::string& outputRoot,
                           const std::string& albumOutputDir);

// The path of an album's playlist: AlbumPlaylistName in the album's output folder, named by
// the texts that name its video.
std::string AlbumPlaylistPath(const AlbumList& albums, int album,
                              const std::string& albumOutputDir);

// The path of the whole output's playlist: kOutputPlaylistName in the output root.
std::string OutputPlaylistPath(const std::string& outputRoot);

// Every album folder (without its trailing "/") and every file a run writes: ".bin" and
// ".mp3" for each title, ".bmp", ".jpg", the videos and the logos' C sources as wanted; with
// album videos, the folder kVideoFolder and a video for each album that has titles; with
// playlists, one for each album that has titles and the whole output's.
std::set<std::string> OutputPaths(const AlbumList& albums, const std::string& outputRoot,
                                  Naming naming, bool wantBmp, bool wantJpg,
                                  VideoFiles video = VideoFiles::None, bool logoSource = false,
                                  bool playlists = false);

} // namespace output
