#pragma once

#include <string>
#include <vector>

// The text of the output's ".m3u8" playlists, which televisions and simple players read: UTF-8
// without a byte-order mark, "#EXTM3U" first, then for each title an "#EXTINF" line with its
// playing time in whole seconds and "Artist - Title", and the path of its MP3 file relative to
// the playlist, its folders separated by "/".
namespace output {

struct PlaylistTitle {
    int seconds = -1;   // -1 when the playing time is not known
    std::string artist; // the title's own artist, also on a compilation
    std::string title;  // as the page shows it
    std::string path;   // the full path of the title's MP3 file
};

// The seconds of a title's time as the page shows it, "( mm:ss )" (minutes may have more than
// two digits); -1 for a text that holds no such time.
int PlaylistSeconds(const std::string& timeText);

// The playlist's text for a playlist in the folder `playlistFolder`. A path below that folder
// is written relative to it, any other whole. Line breaks and other control characters in the
// texts become blanks: each entry must stay on its two lines.
std::string PlaylistText(const std::vector<PlaylistTitle>& titles,
                         const std::string& playlistFolder);

} // namespace output
