#pragma once

#include "core/album/AudioFormat.h"
#include "core/formats/TitleFile.h"

#include <string>

namespace formats {

// The tag of a title file of a format other than MP3, read through TagLib: Vorbis comments
// (FLAC, Ogg Vorbis, Opus), MP4 atoms (M4A), and WAV's ID3v2 chunk with its RIFF INFO list
// for what the ID3v2 tag lacks.
struct FormatTag {
    std::string title; // UTF-8; empty when the tag has none
    std::string artist;
    std::string album;
    std::string albumArtist;
    int trackNumber = 0; // from "3" or "3/12"; 0 when the tag has none
    int discNumber = 0;
    int pictures = 0; // embedded pictures (FLAC picture blocks, METADATA_BLOCK_PICTURE, covr)
    // When asked for: the front cover, else the first picture; its bytes as the file holds
    // them (JPEG, PNG, ...). Empty when there is none, or when it is passed over.
    std::string cover;
    // Why the cover was passed over (a picture larger than the program decodes); else empty.
    std::string passedOver;
};

// The tag of the open file, read as the format's file (an Ogg file as the codec its first
// page names). The cover's bytes are kept only when withCover is true. A file without a tag,
// or one TagLib cannot read, gives an empty tag.
FormatTag ReadFormatTag(TitleFile& file, AudioFormat format, bool withCover);
// The same for the file at path, opened for it.
FormatTag ReadFormatTag(const std::string& path, AudioFormat format, bool withCover);

// The number of pictures embedded in the file at path, counted without reading them (see
// LeaveOutPictures); 0 for a file that cannot be read.
int CountEmbeddedPictures(const std::string& path, AudioFormat format);

// The format of an Ogg file by the codec of the first packet on its first page: Opus for
// Opus, Vorbis (the format of Ogg files) for Vorbis, FLAC or Speex in Ogg; byName for a file
// that is no Ogg file.
AudioFormat OggFormatOf(TitleFile& file, AudioFormat byName);

} // namespace formats
