#pragma once

#include "core/io/Descriptor.h"
#include "core/tags/AudioContainer.h"
#include "core/tags/TagWriter.h"

#include <sys/stat.h>

#include <string>

// Writes the user's corrections into the own tags of a FLAC, MP4, Ogg Vorbis, Opus or WAV
// file, through TagLib:
//
//   FLAC, Ogg Vorbis, Opus   the Vorbis comments TITLE, ARTIST, ALBUM, ALBUMARTIST (and an ID3
//                            tag a FLAC file carries as well)
//   MP4                      the atoms ©nam, ©ART, ©alb, aART
//   WAV                      the ID3v2 chunk (TIT2, TPE1, TALB, TPE2) and the INFO list (INAM,
//                            IART, IPRD), as the MP3 writer treats ID3v2 and ID3v1
//
// TagLib never writes the file itself: it edits a copy beside it, which is checked before it
// counts (its audio byte for byte the old one's, see AudioPayload.h; its tags holding the edit)
// and then renamed over the old file, which keeps its owner, mode, extended attributes and ACL.
// A file that a new one would split from its other names (a second hard link), or whose owner
// or attributes a new file cannot take, is given the copy's bytes where it stands, from the
// first byte that differs, under a journal (TagJournal.h). A process killed at any moment so
// leaves the old file or the new one, and a later load removes the copy it left (Leftovers.h).
namespace tags {

// Writes the edit into the file open as file (read and write), whose kind is known; real is
// the file itself (a symbolic link resolved), info its stat. The file is closed.
TagWriteResult WriteFormatTags(const std::string& real, io::Descriptor& file,
                               const struct stat& info, const Detected& kind, const TagEdit& edit,
                               const WriteOptions& options, TagWriteResult result);

} // namespace tags
