#pragma once

#include <string>

namespace mpgtools {
class AudioFileReader;
}

// The ID3v2 tag of an MP3 file, read through TagLib: only the tag, never the audio, so that a
// collection load stays as fast as its MPEG analysis.
namespace tags {

struct Id3v2Tag {
    int version = 0;    // 2, 3 or 4 (ID3v2.2, 2.3, 2.4); 0 when the file has no ID3v2 tag
    std::string title;  // UTF-8, whatever the tag's text encoding; empty when the tag has none
    std::string artist; // the lead artist (TPE1)
    std::string album;
    int pictures = 0; // embedded pictures (APIC, or PIC in ID3v2.2)
    // The picture to show as the file's cover when wanted: the embedded front cover, else the
    // first embedded picture; its bytes as the tag holds them (JPEG, PNG, ...), empty when none.
    std::string cover;
};

// The file's ID3v2 tag: the one at its start, else an ID3v2.4 tag at its end (before an ID3v1
// tag). The cover's bytes are read only when withCover is true. A file without an ID3v2 tag,
// or one that cannot be read, gives version 0 and nothing else.
Id3v2Tag ReadId3v2(const std::string& path, bool withCover);
// The same for a file that its MPEG analysis holds open: what the analysis read of the file's
// start serves again, and the file is not opened a second time.
Id3v2Tag ReadId3v2(mpgtools::AudioFileReader& file, bool withCover);

} // namespace tags
