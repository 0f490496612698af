/*
 * Works out the paths of a run from the collection alone, without touching the disk.
 * AlbumOutputDirs fixes each album's folder, and OutputPaths adds the files of its titles to those
 * folders, so the result depends on the album order and on each record's RunningNumber.
 */
#include "core/output/OutputTree.h"

namespace output {

std::vector<std::string> AlbumOutputDirs(const AlbumList& albums, const std::string& outputRoot,
                                         Naming naming) {
    std::vector<std::string> dirs;
    int rootOffset = 0;
    for (int album = 0; album < albums.AlbumCount(); ++album) {
        const std::string subDir = AlbumSubDir(albums, static_cast<std::size_t>(album));
        // Albums before the root's own are counted from 1 as usual. With the root's album at index
        // 2, indexes 0 and 1 get 0001 and 0002, and index 3 gets 3 + 1 - 1 = 0003, so the numbers
        // have no gap.
        if (subDir.empty()) {
            rootOffset = 1;
        }
        dirs.push_back(AlbumOutputDir(outputRoot, subDir, AlbumNumber(album, rootOffset), naming));
    }
    return dirs;
}

std::set<std::string> OutputPaths(const AlbumList& albums, const std::string& outputRoot,
                                  Naming naming, bool wantBmp, bool wantJpg, VideoFiles video,
                                  bool logoSource) {
    std::set<std::string> paths;
    const std::vector<std::string> dirs = AlbumOutputDirs(albums, outputRoot, naming);
    for (std::size_t album = 0; album < dirs.size(); ++album) {
        // AlbumOutputDir ends its result in "/" in each case, so the cut takes off exactly that.
        paths.insert(dirs[album].substr(0, dirs[album].size() - 1));
        if (video == VideoFiles::Albums) {
            paths.insert(AlbumVideoPath(dirs[album]));
        }
        for (const TrackRecord& record : albums.Tracks[album]) {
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
