/*
 * Settles what a title shows by taking its two tags first and guessing from file and folder names
 * where those leave a text blank. TitleTexts fills album, artist and title in that order, since
 * the guess for the title depends on the artist already chosen. Tag texts are trimmed before they
 * are tested for being empty, so a tag holding only blanks counts as no text. No state is kept
 * between calls.
 */
#include "core/album/TitleTexts.h"

#include "core/text/CaseFold.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace album {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '_';
}

std::string Trimmed(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && IsBlank(text[start])) {
        ++start;
    }
    while (end > start && (IsBlank(text[end - 1]) || text[end - 1] == '\0')) {
        --end;
    }
    return std::string(text.substr(start, end - start));
}

// "Artist - Album" split at its first " - "; nothing when the name has none.
std::optional<std::pair<std::string, std::string>> SplitAtDash(const std::string& name) {
    const std::size_t dash = name.find(" - ");
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    std::string first = Trimmed(std::string_view(name).substr(0, dash));
    std::string second = Trimmed(std::string_view(name).substr(dash + 3));
    // A side of nothing but blanks makes no pair, so "_ - Live" stays one name.
    if (first.empty() || second.empty()) {
        return std::nullopt;
    }
    return std::make_pair(std::move(first), std::move(second));
}

// The folder name of a path ending in "/" that has back names after it (0 for the last one);
// empty when the path has fewer names.
std::string_view FolderName(std::string_view path, std::size_t back) {
    // Works from the end: for "Artist/Album/" and back 1 it drops the slash, steps over "Album",
    // drops the next slash and returns "Artist". The result is a view into path and lives no
    // longer than that text.
    std::size_t end = path.size();
    for (;;) {
        while (end > 0 && path[end - 1] == '/') {
            --end;
        }
        if (end == 0) {
            return {};
        }
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (back == 0) {
            return path.substr(start, end - start);
        }
        --back;
        end = start;
    }
}

} // namespace

std::string WithoutTrackNumber(const std::string& baseName) {
    std::size_t at = 0;
    // Four digits at most: in "12345 Song" the scan stops before the 5, no separator follows, and
    // the name stays whole.
    while (at < baseName.size() && at < 4 &&
           std::isdigit(static_cast<unsigned char>(baseName[at])) != 0) {
        ++at;
    }
    if (at == 0 || at == baseName.size()) {
        return baseName;
    }
    std::size_t rest = at;
    while (rest < baseName.size() && IsBlank(baseName[rest])) {
        ++rest;
    }
    // A single dash or dot is taken with the blanks around it: for "01 - Song" rest goes from 3
    // past the dash to 4 and on to 5.
    if (rest < baseName.size() && (baseName[rest] == '-' || baseName[rest] == '.')) {
        ++rest;
        while (rest < baseName.size() && IsBlank(baseName[rest])) {
            ++rest;
        }
    } else if (rest == at) {
        return baseName; // "1999s" or "2Pac": digits that belong to the name
    }
    // Nothing left after the separator, as in "01 -", gives the whole name back rather than an
    // empty title.
    return rest < baseName.size() ? baseName.substr(rest) : baseName;
}

int TagNumber(std::string_view text) {
    const std::string trimmed = Trimmed(text);
    const std::string_view rest(trimmed);
    // Digits alone, or -1.
    const auto number = [](std::string_view digits) {
        // Six digits keep value at 999999 or less, so the loop below cannot overflow an int.
        constexpr std::size_t kLongest = 6;
        if (digits.empty() || digits.size() > kLongest ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
            return -1;
        }
        int value = 0;
        for (const char c : digits) {
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const std::size_t slash = rest.find('/');
    const int value = number(Trimmed(rest.substr(0, slash)));
    const std::string count =
        slash == std::string_view::npos ? std::string() : Trimmed(rest.substr(slash + 1));
    // The count is only checked, not returned: "3/12" and "3/" give 3, while "3/x" and "/12" give
    // 0.
    return value < 0 || (!count.empty() && number(count) < 0) ? 0 : value;
}

TitleNames TitleTexts(const TMPEGAudio& audio, const tags::Id3v2Tag& tag,
                      const std::string& albumDir, const std::string& albumSubDir,
                      const std::string& baseName) {
    const bool id3v1 = audio.IsTagged();
    const auto pick = [&](const std::string& v2, const std::string& v1) {
        std::string text = Trimmed(v2);
        if (text.empty() && id3v1) {
            text = Trimmed(v1);
        }
        return text;
    };
    TitleNames names{pick(tag.title, audio.Data.Title),
                     pick(tag.artist, audio.Data.Artist),
                     pick(tag.album, audio.Data.Album),
                     Trimmed(tag.albumArtist),
                     TagNumber(tag.disc),
                     TagNumber(tag.track)};

    const std::string title = WithoutTrackNumber(baseName);
    const auto fromFile = SplitAtDash(title);
    const std::string folder(FolderName(albumDir, 0));
    const auto fromFolder = SplitAtDash(folder);
    if (names.album.empty()) {
        names.album = fromFolder ? fromFolder->second : folder;
    }
    bool artistOfFile = false;
    if (names.artist.empty()) {
        // Artist/Album/ below the collection's folder: the folder above the album is its artist.
        const std::string_view above = FolderName(albumSubDir, 1);
        // The folder above is looked up in the path below the collection root, so a folder outside
        // the collection is not taken for an artist: "Artist/Album/" gives "Artist", "Album/"
        // gives nothing.
        if (fromFolder) {
            names.artist = fromFolder->first;
        } else if (!above.empty()) {
            names.artist = above;
        } else if (fromFile) {
            names.artist = fromFile->first;
            artistOfFile = true;
        } else {
            names.artist = audio.UnknownArtist;
        }
    }
    if (names.title.empty()) {
        // "Artist - Title" names the title after the artist it shows.
        const bool named =
            fromFile && (artistOfFile || text::EqualIgnoringCase(names.artist, fromFile->first));
        // A file "Band - Song" shows the title "Song" when the artist is "band", but keeps its
        // whole name under another artist, as the first half may then belong to the title.
        names.title = named ? fromFile->second : title;
    }
    return names;
}

} // namespace album
