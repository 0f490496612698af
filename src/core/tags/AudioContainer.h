#pragma once

#include <cstdint>
#include <string>

// The kind of a music file, told by its content (not its name): the formats whose own tags
// the tag writer writes, MP3 for everything else it writes ID3 tags into, and the containers
// of other formats, which it leaves alone.
namespace tags {

enum class Container {
    Mp3,       // MPEG audio, with or without ID3 tags, and anything not known to be other
    Flac,      // "fLaC", also after an ID3v2 tag
    Mp4,       // a box "ftyp" first: M4A with AAC or ALAC
    OggVorbis, // "OggS", its first packet a Vorbis identification header
    Opus,      // "OggS", its first packet "OpusHead"
    Wav,       // "RIFF" .... "WAVE"
    Other,     // a container of another format (another Ogg codec, AIFF, ASF, APE, ...)
};

struct Detected {
    Container container = Container::Mp3;
    std::string name; // the format's name as users know it ("FLAC", "Ogg FLAC", "AIFF", ...)
};

// The kind of the file open as fd; its first bytes are read where they stand.
Detected DetectContainer(int fd);

} // namespace tags
