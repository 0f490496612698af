#pragma once

#include "core/album/AlbumList.h"
#include "core/output/OutputNaming.h"

#include <optional>
#include <string>

// An in-place run renames album folders and MP3 files to numbered names one after another. A
// run that was killed or cancelled leaves some of them numbered and the rest as they were;
// read again, the numbered names no longer sort where their albums and titles stood ("0001"
// comes after "(Live)"), and the next run would take another album's or title's place. This
// orders such a collection as the interrupted run had it, so that resuming gives what one
// uninterrupted run gives.
namespace output {

// The number of a name that output's naming makes: "NNNN" or "NNNN-Name" (four digits or
// more); nothing for any other name.
std::optional<long long> OutputNumberOf(const std::string& name);

// When an album's output folder is the folder of another album, or a title's new name that
// of another title of its album, the albums (or that album's titles) whose names are numbered
// come first, in the order of their numbers, and the others follow in the order they had; the
// root's own album stays first. The titles are then numbered again through the collection,
// from the number the first title had. A collection without such a clash is left as it is.
// True when the order changed.
bool OrderForInPlace(AlbumList& albums, const std::string& outputRoot, Naming naming);

} // namespace output
