#pragma once

#include "core/album/AudioFormat.h"
#include "core/album/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One MP3 file of the collection. Its binary form, 2380 bytes, is what project files hold,
// byte for byte: texts as a length byte and their bytes (UTF-8, never a split character),
// integers as 32-bit little-endian, and the two picture references as 0.
//
// The texts shown on the page are kept at their field's capacity. Paths are kept whole in
// memory, however long: a cut path names another file, or none. Only a path that fits its
// field can be written to a record.
struct TrackRecord {
    static constexpr std::size_t kSize = 2380;

    std::string Album;  // 255 bytes at most
    std::string Artist; // 255
    std::int32_t RunningNumber = 0;
    std::string Title;          // 255
    std::string BaseName;       // 255: the file name without its extension
    std::string TimeText;       // 9
    std::string VersionInfo;    // 13
    std::string ModeInfo;       // 12
    std::string BitRateInfo;    // 10
    std::string SampleRateInfo; // 8
    PictureRef Cover;
    // Paths; a record holds 255 bytes of each.
    std::string CoverPath;
    PictureRef Background;
    std::string BackgroundPath;
    std::string AlbumDir; // the album folder, ending in "/"
    std::string SubDir;   // the album folder relative to the root, ending in "/"; "" for the root
    std::string FileName; // the file name with extension
    std::int32_t TrackNo = 0; // position in the album, from 1

    // Read from the file with today's rules and kept in memory only: a project holds none of
    // them (it keeps the order it was saved in), and the classic reading leaves them as here.
    AudioFormat Format = AudioFormat::Mp3;
    std::string AlbumArtist; // the album's artist as the tags give it; empty when they do not
    int DiscNumber = 0;      // from the tags or the disc folder, from 1; 0 when unknown
    int TrackNumber = 0;     // the title's number on its disc from the tags; 0 when unknown

    // Cuts every text shown on the page to its field's capacity, as storing it does; the
    // paths stay whole.
    void CutTexts();
};

using TrackBytes = std::array<char, TrackRecord::kSize>;

// True when every path of the record fits its field.
bool PathsFit(const TrackRecord& record);

// A text of the record that is longer than its field (an edit made it so): storing the record
// keeps only the first `kept` of its bytes.
struct LongText {
    std::string TrackRecord::*text;
    std::size_t kept;
};
// The texts shown on the page that storing the record cuts, in record order.
std::vector<LongText> TextsLongerThanTheirFields(const TrackRecord& record);

// The record's binary form; texts longer than their field are cut. Throws std::length_error
// for a path that does not fit (see PathsFit): a cut path is never written.
TrackBytes SerializeTrack(const TrackRecord& record);
// Reads a record from exactly TrackRecord::kSize bytes; pictures are none.
TrackRecord DeserializeTrack(std::string_view bytes);
// Reads a record as DeserializeTrack does, but refuses one that this program never writes: a
// length byte beyond its field, a text that is not UTF-8, a negative number. Nothing, and
// the reason, for such a record.
std::optional<TrackRecord> DeserializeCheckedTrack(std::string_view bytes, std::string& problem);

// Checks that the record names a title's file below its collection's root, as a folder load
// names it: AlbumDir an absolute folder ending in "/" without "." or ".." folders, SubDir
// empty or relative folders ending in "/", AlbumDir the root followed by SubDir, FileName a
// name ending in a title's extension (".mp3", ".flac", ".m4a", ".ogg", ".oga", ".opus",
// ".wav", any case), SubDir and FileName without control characters. False,
// and the reason, for a record that names anything else.
bool CheckTrackPaths(const TrackRecord& record, std::string& problem);
// The folder the record's collection was loaded from: AlbumDir without SubDir. For a record
// that passed CheckTrackPaths.
std::string CollectionRootOf(const TrackRecord& record);
