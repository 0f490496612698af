/*
 * Makes the text of an extended M3U playlist and reads a title's length from a shown time such as
 * "(3:45)". In both functions a negative length means unknown. PlaylistText writes two lines for
 * each title, so every text and path passes through OnOneLine first.
 */
#include "core/output/PlaylistText.h"

#include <cctype>

namespace output {
namespace {

std::string OnOneLine(std::string text) {
    for (char& c : text) {
        // A line break inside a tag would start a new playlist line. The cast keeps UTF-8 bytes
        // from 0x80 up from counting as negative and being replaced.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return text;
}

// Whole digits from `at` on, at least one; -1 without.
long long DigitsAt(const std::string& text, std::size_t& at) {
    const std::size_t start = at;
    long long value = 0;
    // Stops after 12 digits so that value cannot overflow; a longer number leaves digits behind,
    // which PlaylistSeconds then refuses.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0 &&
           at - start < 12) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    return at == start ? -1 : value;
}

} // namespace

int PlaylistSeconds(const std::string& timeText) {
    std::size_t at = timeText.find_first_not_of("( ");
    if (at == std::string::npos) {
        return -1;
    }
    const long long minutes = DigitsAt(timeText, at);
    if (minutes < 0 || at >= timeText.size() || timeText[at] != ':') {
        return -1;
    }
    ++at;
    const std::size_t secondsAt = at;
    const long long seconds = DigitsAt(timeText, at);
    // "(3:45)" gives 3 * 60 + 45 = 225, while "3:5", "3:60" and "1:02:03" give -1. The limit on
    // minutes keeps the result within an int.
    if (seconds < 0 || seconds > 59 || at - secondsAt != 2 ||
        timeText.find_first_not_of(" )", at) != std::string::npos || minutes > 35'000'000) {
        return -1;
    }
    return static_cast<int>(minutes * 60 + seconds);
}

std::string PlaylistText(const std::vector<PlaylistTitle>& titles,
                         const std::string& playlistFolder) {
    // With the slash at its end, the folder "/out/Al" does not match a path in "/out/Album/".
    const std::string folder = playlistFolder.empty() || playlistFolder.back() == '/'
                                   ? playlistFolder
                                   : playlistFolder + "/";
    std::string text = "#EXTM3U\n";
    for (const PlaylistTitle& title : titles) {
        const std::string artist = OnOneLine(title.artist);
        const std::string name = OnOneLine(title.title);
        text += "#EXTINF:" + std::to_string(title.seconds < 0 ? -1 : title.seconds) + "," + artist +
                (artist.empty() || name.empty() ? "" : " - ") + name + "\n";
        const bool below = !folder.empty() && title.path.starts_with(folder);
        // A path below the playlist's folder is written relative to it, so both can be moved
        // together; other paths stay whole.
        text += OnOneLine(below ? title.path.substr(folder.size()) : title.path) + "\n";
    }
    return text;
}

} // namespace output
