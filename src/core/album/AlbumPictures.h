#pragma once

#include "core/album/AlbumList.h"

#include <string>

// The two pictures of a title, cover and background, are twins: the same commands, other
// names. These helpers give each its file names and put a picture into the records.
namespace album {

// The file that gives every title of an album the picture: the album folder's "album" or
// "backgr" with the extension of the picture chosen (".JPG" stays ".JPG").
std::string AlbumPictureFile(const std::string& albumDir, PictureKind kind,
                             const std::string& extension);

// The file that gives one title the picture: its MP3 file's name (with "!" in front for the
// background) with the picture's extension.
std::string TitlePictureFile(const TrackRecord& record, PictureKind kind,
                             const std::string& extension);

// The name proposed when a scanned picture is saved: the title's name without extension,
// with "!" in front for the background.
std::string ProposedPictureName(const TrackRecord& record, PictureKind kind);

// True when a saved picture's base name is the album picture's ("album" or "backgr" in any
// case), so that it belongs to every title of the album.
bool IsAlbumPictureName(const std::string& path, PictureKind kind);

// The extension of a path with its dot (".jpg"), empty when it has none.
std::string ExtensionOf(const std::string& path);

// The record's picture and the file it came from; an empty path and no picture for none.
void SetPicture(TrackRecord& record, PictureKind kind, PictureRef picture, const std::string& path);
const PictureRef& PictureOf(const TrackRecord& record, PictureKind kind);
const std::string& PicturePathOf(const TrackRecord& record, PictureKind kind);

// True when the picture file is read as JPEG: ".jpg" or ".jpeg" in any case. Every other
// name is read as BMP.
bool IsJpegName(const std::string& path);

// True when the picture file is read as PNG: ".png" in any case.
bool IsPngName(const std::string& path);

// The extension a picture read from `path` is stored under: ".jpg" or ".bmp", the only two
// the collection's pictures are looked for with. Its case follows the path's (".JPG" stays
// ".JPG", ".JPEG" becomes ".JPG"); a PNG is stored as BMP.
std::string StoredExtension(const std::string& path);

// Where a picture meant for `wanted` is written: the file already there under that name in
// any case, so that it is replaced rather than joined by a twin the next load would pass
// over; `wanted` itself when there is none. A source that is itself one of those files is
// the one kept.
std::string SlotFile(const std::string& wanted, const std::string& source = {});

// Moves the other pictures of the place that `kept` fills to the trash: its name in any
// case with ".jpg" or ".bmp", except `kept` itself. Left beside it, a JPEG would win over a
// new BMP at the next load, and of two names that differ in case only one is read. False
// with the message when one of them could not be moved; the others are moved still.
bool ClearSlot(const std::string& kept, std::string& error);

// Copies a picture file into place: written to a temporary file in the target's folder,
// flushed to the device and renamed over the target, so a failed copy never leaves a
// half-written picture behind. A copy of a file onto itself does nothing; a source that is no
// regular file is refused. False with a reason when the copy failed.
bool CopyIntoPlace(const std::string& from, const std::string& to, std::string& error);

} // namespace album
