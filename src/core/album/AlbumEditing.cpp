/*
 * Carries out the corrections a user makes to a loaded collection: numbering, removing a title and
 * writing a tag text. The first two change just the AlbumList in memory, and DeleteTrack ends by
 * numbering through SetStartNumber. WriteTagText changes the file instead and leaves the record
 * alone; it hands the work to WriteTodaysTags or, for the classic rules, rewrites the ID3v1 tag
 * through TMPEGAudio.
 */
#include "core/album/AlbumEditing.h"

#include "core/i18n/Texts.h"
#include "core/mpgtools/TMPEGAudio.h"
#include "core/tags/TagWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <limits>
#include <system_error>

namespace album {

// from_chars takes no leading space or plus sign and reports a number too large for int. Text left
// over is refused as well: "12a" stops at the "a", short of the end. On failure value keeps what
// it held.
bool ParseDecimal(std::string_view text, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || error != std::errc() || stop != end) {
        return false;
    }
    value = parsed;
    return true;
}

bool SetStartNumber(AlbumList& albums, int start) {
    // Counted in 64 bits so that the sum below cannot overflow. Start 2147483647 passes with one
    // title (the last number is start + 1 - 1) and is refused with two. The check comes before the
    // first change, so a refusal leaves every number as it was.
    std::int64_t titles = 0;
    for (const std::vector<TrackRecord>& tracks : albums.Tracks) {
        titles += static_cast<std::int64_t>(tracks.size());
    }
    if (start < 0 || start + titles - 1 > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    // Also 64 bits wide, as the increment after the last title may step past the largest 32-bit
    // number.
    std::int64_t number = start;
    for (std::vector<TrackRecord>& tracks : albums.Tracks) {
        for (TrackRecord& record : tracks) {
            record.RunningNumber = static_cast<std::int32_t>(number++);
        }
    }
    return true;
}

// Both indexes count from 0 and must name an existing title; they are not checked here.
void DeleteTrack(AlbumList& albums, int album, int track) {
    std::vector<TrackRecord>& tracks = albums.Tracks[static_cast<std::size_t>(album)];
    tracks.erase(tracks.begin() + track);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        tracks[i].TrackNo = static_cast<std::int32_t>(i + 1);
    }
    if (tracks.empty()) {
        // Tracks and AlbumDirs run in parallel, so both lose the same index. The reference tracks
        // must not be used after this.
        albums.Tracks.erase(albums.Tracks.begin() + album);
        albums.AlbumDirs.erase(albums.AlbumDirs.begin() + album);
    }
    if (albums.CurrentAlbum >= albums.AlbumCount()) {
        // With the last of three albums shown and one removed, index 2 becomes 1; with no album
        // left it is 0.
        albums.CurrentAlbum = std::max(0, albums.AlbumCount() - 1);
    }
    SetStartNumber(albums, 1);
}

namespace {

bool WriteTodaysTags(const std::string& path, TagField field, const std::string& text,
                     std::string& error, bool* id3v1Shortened, const tags::WriteOptions& options,
                     std::vector<std::string>* notices) {
    // Only the edited field is set in the edit; the others stay as TagEdit starts them.
    tags::TagEdit edit;
    switch (field) {
    case TagField::Title:
        edit.title = text;
        break;
    case TagField::Artist:
        edit.artist = text;
        break;
    case TagField::Album:
        edit.album = text;
        break;
    case TagField::AlbumArtist:
        edit.albumArtist = text;
        break;
    }
    const tags::TagWriteResult result = tags::WriteTags(path, edit, options);
    // Passed on before the result is looked at, so a failed write reports its notices too. They
    // are added to what the caller's list already holds.
    if (notices != nullptr) {
        notices->insert(notices->end(), result.notices.begin(), result.notices.end());
    }
    if (id3v1Shortened != nullptr) {
        *id3v1Shortened = result.written && result.id3v1Shortened;
    }
    if (!result.written) {
        error = path + ": " + result.error;
    }
    return result.written;
}

} // namespace

bool WriteTagText(const TrackRecord& record, TagField field, const std::string& text,
                  CollectionRules rules, std::string& error, bool* id3v1Shortened,
                  const tags::WriteOptions& options, std::vector<std::string>* notices) {
    // Joined without a separator, so AlbumDir has to end in "/".
    const std::string path = record.AlbumDir + record.FileName;
    if (rules == CollectionRules::Today || field == TagField::AlbumArtist) {
        return WriteTodaysTags(path, field, text, error, id3v1Shortened, options, notices);
    }
    if (id3v1Shortened != nullptr) {
        *id3v1Shortened = false;
    }
    TMPEGAudio audio;
    // A file that cannot be read is reported once, by the result below, not by a box.
    audio.OnOpenError = [](const TMPEGFileInfo&) { return TMPEGAudio::kCancel; };
    audio.SetFileName(path);
    try {
        // The tag is read apart from the frame analysis, which leaves the texts at their
        // defaults for a file whose frames it did not accept.
        int result = audio.ReadTag();
        // ReadTag must succeed first: WriteTag writes the tag as a whole, and the fields not
        // edited come from what was read.
        if (result == 0) {
            switch (field) {
            case TagField::Title:
                audio.SetTitle(text);
                break;
            case TagField::Artist:
                audio.SetArtist(text);
                break;
            case TagField::Album:
                audio.SetAlbum(text);
                break;
            case TagField::AlbumArtist: // ID3v1 has none: written by the tag writer above
                break;
            }
            result = audio.WriteTag();
        }
        // -1 is no system error number and has a text of its own; other values are taken as errno
        // codes.
        if (result == -1) {
            error = path + ": " + i18n::Text("E602");
        } else if (result != 0) {
            error = path + ": " + std::generic_category().message(result);
        }
        return result == 0;
    } catch (const std::exception& failure) {
        error = path + ": " + failure.what();
        return false;
    }
}

} // namespace album
