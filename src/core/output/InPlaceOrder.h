#pragma once

#include "core/album/AlbumList.h"
#include "core/output/OutputNaming.h"

#include <optional>
#include <string>
#include <vector>

// An in-place run renames album folders and MP3 files to numbered names one after another. A
// run that was killed or cancelled leaves some of them numbered and the rest as they were;
// read again, the numbered names no longer sort where their albums and titles stood ("0001"
// comes after "(Live)"), and the next run would take another album's or title's place. This
// orders such a collection as the interrupted run had it, so that resuming gives what one
// uninterrupted run gives.
namespace output {

// The album folders of a run in place, as AlbumOutputDirs gives them, except that with
// number and name a folder that already has its name ("0002-Live" for album 2) keeps it
// instead of taking a second number.
std::vector<std::string> InPlaceAlbumDirs(const AlbumList& albums, const std::string& outputRoot,
                                          Naming naming);

// A title's path without extension in place, as TitleBasePath gives it, except that with
// number and name a file that already has its name ("0007-Intro.mp3" for title 7) keeps it.
std::string InPlaceTitleBase(const std::string& albumOutputDir, int runningNumber,
                             const std::string& fileName, Naming naming);

// When an album's new folder is the folder of another album, or a title's new name that of
// another title of its album, or (with number and name) an album or title carries another
// number than the one it gets, the albums (or that album's titles) whose names are numbered
// come first, in the order of their numbers, and the others follow in the order they had; the
// root's own album stays first. The titles are then numbered again through the collection,
// from the number the first title had. Any other collection is left as it is. True when the
// order changed.
bool OrderForInPlace(AlbumList& albums, const std::string& outputRoot, Naming naming);

} // namespace output
