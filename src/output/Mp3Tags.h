#pragma once

#include <string>

// The tags of an MP3 file that the output makes from a title of another format: an ID3v2.3
// tag before the audio, which players of every age read, and the 128-byte ID3v1 tag after it
// for the oldest ones.
namespace output {

// What the tags say, as the title's record has it. Texts are UTF-8; an empty text and a
// number of 0 are left out.
struct Mp3Tags {
    std::string title;
    std::string artist;
    std::string album;
    std::string albumArtist;
    int track = 0;
    int trackCount = 0; // titles on the disc
    int disc = 0;
    int discCount = 0;
    // The front cover's bytes as its file or tag holds them (JPEG, PNG, ...); empty for none.
    std::string cover;
};

// The whole ID3v2.3 tag (header, frames, padding for later edits in place): TIT2, TPE1, TALB,
// TPE2, TRCK and TPOS ("3" or "3/12"), and the cover as an APIC frame of the front cover.
// Texts that Latin-1 cannot hold are UTF-16, the only Unicode form ID3v2.3 knows.
std::string RenderId3v2(const Mp3Tags& tags);

// The ID3v1.1 block: title, artist and album in Windows-1252, cut to 30 bytes, the track
// number when it fits a byte, no genre.
std::string RenderId3v1(const Mp3Tags& tags);

// The MIME type of a picture by its first bytes; "image/" (which ID3v2 reads as an image of
// unnamed type) for one it does not know.
std::string PictureMimeType(const std::string& bytes);

} // namespace output
