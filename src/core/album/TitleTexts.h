#pragma once

#include "core/mpgtools/TMPEGAudio.h"
#include "core/tags/Id3v2Tag.h"

#include <string>
#include <string_view>

namespace album {

// The title, artist and album a title shows when today's files are read, and where it stands
// in its album as the ID3v2 tag says.
struct TitleNames {
    std::string title;
    std::string artist;
    std::string album;
    std::string albumArtist = {}; // empty when the tag names none
    int disc = 0;                 // from 1; 0 when the tag gives no number
    int track = 0;
};

// Each text from the ID3v2 tag when it holds one, else from the ID3v1 tag, else the best guess
// the names allow, never a placeholder: the title is the file name without a leading track
// number ("01 - ", "01. ", "01 "), the album the album folder's name, the artist the one that
// a name "Artist - Album" (of the album folder, or of the file after its number) or the
// folder above the album (Artist/Album/) makes plain, else "Unknown Artist".
// albumDir is the album's folder (a disc folder's album is the folder above it), ending in
// "/"; albumSubDir the same folder relative to the collection root ("" for the root itself);
// baseName the file name without its extension. The album artist and the numbers come from
// the ID3v2 tag alone (see TagNumber).
TitleNames TitleTexts(const TMPEGAudio& audio, const tags::Id3v2Tag& tag,
                      const std::string& albumDir, const std::string& albumSubDir,
                      const std::string& baseName);

// The number a track or disc frame gives: "3", "03" and "3/12" give 3, blanks around it
// allowed; 0 for a text that is not a number with an optional count ("3a", "A1", "3/x"), or a
// number of more than six digits.
int TagNumber(std::string_view text);

// The file name without a leading track number: "01 - Song", "01. Song", "01 Song" give
// "Song"; a name that is only a number stays.
std::string WithoutTrackNumber(const std::string& baseName);

} // namespace album
