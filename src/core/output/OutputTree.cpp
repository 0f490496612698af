/*
 * Works out from the collection where an output run puts its album folders, title files, videos
 * and playlists. AlbumOutputDirs comes first, since the paths of titles, album videos and album
 * playlists are built on the folders it gives; OutputPaths goes through these steps for the whole
 * collection and gathers the results in one set. AlbumVideoTexts supplies the texts for both an
 * album's video and its playlist, so the two carry the same artist and album. An album index is
 * used unchecked and must lie within the list.
 */
#include "core/output/OutputTree.h"

#include "core/mpgtools/TMPEGAudio.h"
#include "core/mpgtools/TMPEGFileInfo.h"
#include "core/text/Utf8Path.h"

#include <filesystem>
#include <utility>

namespace output {
namespace {

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The number of an album's output folder: the digits its name starts with, 0000 for the
// root's own album.
std::string AlbumFolderNumber(const AlbumList& albums, int album,
                              const std::string& albumOutputDir) {
    // The root's own album writes into the output root, whose name is not of the run's making: a
    // root called "2024" would otherwise be read as number 2024.
    if (AlbumSubDir(albums, static_cast<std::size_t>(album)).empty()) {
        return AlbumNumber(0, 1);
    }
    const std::string dir = WithoutSlash(albumOutputDir);
    const std::string name = dir.substr(dir.rfind('/') + 1);
    // The digits are taken from the folder as written, leading zeros included, so the video
    // matches its folder even when that carries another number than the album's place would give.
    if (OutputNumberOf(name).has_value()) {
        return name.substr(0, name.find('-'));
    }
    // A folder of another name: the number the output's naming gives the album.
    int rootOffset = 0;
    // Counts as AlbumOutputDirs does. Looking at the albums before this one is enough, as this one
    // is known not to be the root's own. Album index 2 gets "0002" if the root's own album came
    // before it, else "0003".
    for (int before = 0; before < album; ++before) {
        rootOffset = AlbumSubDir(albums, static_cast<std::size_t>(before)).empty() ? 1 : rootOffset;
    }
    return AlbumNumber(album, rootOffset);
}

} // namespace

std::pair<std::string, std::string> AlbumVideoTexts(const AlbumList& albums, int album) {
    // Read once from a default-made TMPEGAudio, so the test below uses that class's own text and
    // not a second copy of it.
    static const std::string unknownArtist = TMPEGAudio().UnknownArtist;
    const std::vector<TrackRecord>& tracks = albums.Tracks[static_cast<std::size_t>(album)];
    std::string artist = HeaderArtistOf(tracks);
    if (artist == unknownArtist) {
        artist.clear();
    }
    std::string title = tracks.empty() ? std::string() : tracks.front().Album;
    // Only the first title's album text is asked. An album without titles has none and takes its
    // folder's name too.
    if (title.empty() || title == mpgtools::kNoTagText) {
        const std::string dir = WithoutSlash(albums.AlbumDirs[static_cast<std::size_t>(album)]);
        title = dir.substr(dir.rfind('/') + 1);
    }
    return {artist, title};
}

std::string AlbumVideoPath(const AlbumList& albums, int album, const std::string& outputRoot,
                           const std::string& albumOutputDir) {
    const auto [artist, title] = AlbumVideoTexts(albums, album);
    return WithSlash(outputRoot) + kVideoFolder + "/" +
           AlbumVideoName(AlbumFolderNumber(albums, album, albumOutputDir), artist, title);
}

std::string AlbumPlaylistPath(const AlbumList& albums, int album,
                              const std::string& albumOutputDir) {
    const auto [artist, title] = AlbumVideoTexts(albums, album);
    return WithSlash(albumOutputDir) + AlbumPlaylistName(artist, title);
}

std::string OutputPlaylistPath(const std::string& outputRoot) {
    return WithSlash(outputRoot) + kOutputPlaylistName;
}

std::vector<std::string> AlbumOutputDirs(const AlbumList& albums, const std::string& outputRoot,
                                         Naming naming) {
    std::vector<std::string> dirs;
    int rootOffset = 0;
    for (int album = 0; album < albums.AlbumCount(); ++album) {
        const std::string subDir = AlbumSubDir(albums, static_cast<std::size_t>(album));
        // The offset is set before the number is made and then stays at 1. With the root's own
        // album at index 1, the sub-folder at index 0 gets "0001" and the one at index 2 gets
        // "0002".
        if (subDir.empty()) {
            rootOffset = 1;
        }
        dirs.push_back(AlbumOutputDir(outputRoot, subDir, AlbumNumber(album, rootOffset), naming));
    }
    return dirs;
}

std::set<std::string> OutputPaths(const AlbumList& albums, const std::string& outputRoot,
                                  Naming naming, bool wantBmp, bool wantJpg, VideoFiles video,
                                  bool logoSource, bool playlists) {
    std::set<std::string> paths;
    const std::vector<std::string> dirs = AlbumOutputDirs(albums, outputRoot, naming);
    for (std::size_t album = 0; album < dirs.size(); ++album) {
        // Every folder from AlbumOutputDir ends in "/", so cutting one character removes just the
        // slash.
        paths.insert(dirs[album].substr(0, dirs[album].size() - 1));
        // An album without titles gets no video or playlist, though its folder is listed above.
        // The shared video folder is inserted for each album that has one, and the set keeps it
        // once.
        if (video == VideoFiles::Albums && !albums.Tracks[album].empty()) {
            paths.insert(WithSlash(outputRoot) + kVideoFolder);
            paths.insert(AlbumVideoPath(albums, static_cast<int>(album), outputRoot, dirs[album]));
        }
        if (playlists && !albums.Tracks[album].empty()) {
            paths.insert(OutputPlaylistPath(outputRoot));
            paths.insert(AlbumPlaylistPath(albums, static_cast<int>(album), dirs[album]));
        }
        for (const TrackRecord& record : albums.Tracks[album]) {
            // All of a title's files share this base and differ only in extension, so a change in
            // TitleBasePath moves them together.
            const std::string base =
                TitleBasePath(dirs[album], record.RunningNumber, record.FileName, naming);
            paths.insert(base + ".bin");
            paths.insert(base + ".mp3");
            if (wantBmp) {
                paths.insert(base + ".bmp");
            }
            if (wantJpg) {
                paths.insert(base + ".jpg");
            }
            if (video == VideoFiles::Titles) {
                paths.insert(base + ".mp4");
            }
            if (logoSource) {
                paths.insert(base + ".c");
            }
        }
    }
    return paths;
}

} // namespace output
