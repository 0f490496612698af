#pragma once

#include <string>
#include <utility>
#include <vector>

// Audio files that the collection cannot read (it reads MP3 only), found below a folder that
// held no MP3 album, so that the message can say what the folder does hold.
namespace album {

struct OtherAudio {
    // Each kind found ("FLAC", "Ogg", "M4A", ...) with its number of files, the most first.
    std::vector<std::pair<std::string, int>> kinds;
    // False when the search stopped at its limit: the numbers are then the least there are.
    bool complete = true;
};

// Looks at most entryLimit entries (files and folders) below the folder, at any depth;
// hidden entries and links are passed over, as the album scan passes them over.
OtherAudio FindOtherAudio(const std::string& folder, int entryLimit = 400);

// "FLAC: 12, Ogg: 3", with ", ..." when the search was not complete; empty when none.
std::string OtherAudioList(const OtherAudio& found);

} // namespace album
