#pragma once

#include "core/album/AlbumList.h"
#include "core/output/OutputNaming.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// What an earlier output left in an output folder: a new run beside it would mix two
// collections on the player.
namespace output {

// The entries of an earlier output in outputRoot that a run writing the paths `written`
// (files and album folders, full paths, folders without a trailing "/") would leave
// standing, as sorted full paths. Looked for are title files in the output root and in the
// album folders the run writes into, and album folders in the output root.
//
// Only what the output's own naming makes counts, so that nothing of the user's is taken:
// a title file is "NNNN.ext" or "NNNN-Name.ext" (four digits or more; ext bin, bmp, c, jpg,
// mp3 or mp4 in any case) with a ".bin" file of the same base name beside it, as every title of an
// output has; an album's video is "NNNN ....mp4" (IsAlbumVideoName) in the folder kVideoFolder
// of the output root, or, as earlier versions wrote it, "NNNN.mp4" in the album folder of that
// number and "0000.mp4" in the output root; an album folder is "NNNN" or "NNNN-Name" and holds
// nothing but such files, and the video folder nothing but album videos. An album or video
// folder that holds such files and others besides (a "Thumbs.db") is an earlier output with
// strangers in it: its title files or videos count one by one, and the strangers stay where
// they are. Lumora's own temporary files
// (io::IsTemporaryName) are neither: the leftovers of killed writes are removed before the
// check (RemoveOutputLeftovers), and one still there is being written, or cannot be removed,
// so that its folder stays, and it is not named as a stranger.
//
// The output's playlists count as its files: an album's (IsAlbumPlaylistName) in the output
// root or an album folder, and the whole output's (kOutputPlaylistName) in the output root.
//
// The entries' size counts the files in their folders too, but stops after a bounded number
// of files: bytesComplete then says that the size is the least they hold.
struct StaleOutput {
    std::vector<std::string> entries;   // to go, sorted full paths
    std::vector<std::string> strangers; // staying in folders whose title files go, sorted
    // Messages naming the temporary files of killed writes that were removed from the output
    // before the check, or could not be removed.
    std::vector<std::string> leftovers;
    std::uintmax_t bytes = 0; // what the entries hold
    bool bytesComplete = true;
};

StaleOutput FindStaleOutput(const std::string& outputRoot, const std::set<std::string>& written);

// The same for a run of the collection into the separate output folder with these choices:
// what it writes stays, and so do the collection's own MP3 files and folders, also when it
// was read from there.
StaleOutput FindStaleOutput(const AlbumList& albums, const std::string& outputRoot, Naming naming,
                            bool wantBmp, bool wantJpg, VideoFiles video = VideoFiles::None,
                            bool logoSource = false, bool playlists = false);

// Removes the leftovers of killed writes (io::RemoveLeftovers) from the folders a run writes
// into: the output root, the numbered album folders in it, the video folder, and the album
// folders the run writes, in place also the collection's own album and disc folders; and at the
// root the hidden folder a killed run wrote its titles' files into (a folder with a temporary
// name whose locked file is free), with what it holds. The messages
// name each file removed or not removed, the root's first.
std::vector<std::string> RemoveOutputLeftovers(const AlbumList& albums,
                                               const std::string& outputRoot, bool inPlace,
                                               Naming naming);

} // namespace output
