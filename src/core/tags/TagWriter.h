#pragma once

#include <optional>
#include <string>
#include <vector>

// Writes the user's corrections of title, artist and album into an MP3 file's tags.
namespace tags {

// The texts to write; a field without a value keeps what the file holds.
struct TagEdit {
    std::optional<std::string> title; // UTF-8
    std::optional<std::string> artist;
    std::optional<std::string> album;
};

struct TagWriteResult {
    bool written = false;
    std::string error; // the reason, when not written
    // True when the ID3v1 tag could not hold a written text as it is (more than 30
    // characters, or characters outside Windows-1252) and holds a shortened or replaced one.
    bool id3v1Shortened = false;
};

// Writes the edit into every tag the file has (ID3v2 and ID3v1); a file without a tag gets
// an ID3v2.3 and an ID3v1 tag. Fields that were not edited keep what the file held; the audio
// bytes never change, and an interrupted write leaves the old file or the new one whole.
TagWriteResult WriteTags(const std::string& path, const TagEdit& edit);

} // namespace tags
