#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Audio files that the collection cannot read: below a folder that held no MP3 album, the
// other kinds found there, so that the message can say what the folder does hold (the classic
// rules read MP3 only); and with today's rules the kinds that no rules read, named after a
// load.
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

// The kind of an audio file that today's rules do not read either, by its name's extension in
// any case ("WMA", "APE", "AIFF", ...); empty for the titles of today's rules and for files
// that are no audio.
std::string AudioKindOf(std::string_view name);
// The kinds counted, the most first.
OtherAudio OtherAudioOf(const std::map<std::string, int>& counts);
// "Audio files of kinds that Lumora does not read were left out: 3 WMA, 1 APE", in the
// program's language; empty when none were found.
std::string OtherAudioNotice(const OtherAudio& found);

} // namespace album
