#pragma once

#include <optional>
#include <string>
#include <vector>

// Writes the user's corrections of title, artist, album and album artist into a music file's
// tags: ID3 tags for MP3 files, the format's own tags for FLAC, MP4, Ogg Vorbis, Opus and WAV
// files (FormatTagWriter.h).
namespace tags {

// The texts to write; a field without a value keeps what the file holds.
struct TagEdit {
    std::optional<std::string> title; // UTF-8
    std::optional<std::string> artist;
    std::optional<std::string> album;
    // TPE2: ID3v2 alone holds it, so a file without an ID3v2 tag is given one for it.
    std::optional<std::string> albumArtist;
};

struct WriteOptions {
    // The file keeps the access and modification times it had before the write.
    bool keepFileTimes = false;
};

struct TagWriteResult {
    bool written = false;
    std::string error; // the reason, when not written
    // True when the ID3v1 tag could not hold a written text as it is (more than 30
    // characters, or characters outside Windows-1252) and holds a shortened or replaced one.
    bool id3v1Shortened = false;
    // What was found beside the file before it was written: an earlier write that was cut
    // off and is now undone, or a journal that no longer fits the file (see TagJournal.h).
    std::vector<std::string> notices;
};

// The kind of the file is told by its content (AudioContainer.h): a FLAC, MP4, Ogg Vorbis,
// Opus or WAV file takes the edit in its own tags (FormatTagWriter.h) with the same care as
// below; a file of another known format (another Ogg codec, AIFF, ...) is refused as it is. An
// MP3 file:
//
// Writes the edit into every tag the file has (ID3v2 and ID3v1); a file without a tag gets
// an ID3v2.3 and an ID3v1 tag, and one with an ID3v1 tag alone an ID3v2.3 tag for an album
// artist. Fields that were not edited keep what the file held; the audio bytes never change,
// and an interrupted write leaves the old file or the new one whole.
//
// The file keeps its identity: its inode (and so its hard links), owner, mode, extended
// attributes and ACL. Where it stands, the write goes under a journal; a tag that grows is
// written into a new file beside the old one and renamed over it only when the file has one
// name and the new file can take all of the old one's owner and attributes, else it too is
// rewritten where it stands. A journal of an earlier write of the file that was cut off is
// rolled back first.
TagWriteResult WriteTags(const std::string& path, const TagEdit& edit,
                         const WriteOptions& options = {});

} // namespace tags
