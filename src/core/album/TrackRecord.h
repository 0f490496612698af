#pragma once

#include "core/album/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One MP3 file of the collection. Its binary form, 2380 bytes, is what project files hold,
// byte for byte: texts as a length byte and their bytes (UTF-8, never a split character),
// integers as 32-bit little-endian, and the two picture references as 0.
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
    std::string CoverPath; // 255
    PictureRef Background;
    std::string BackgroundPath; // 255
    std::string AlbumDir;       // 255: the album folder, ending in "/"
    std::string SubDir;         // 255: the album folder relative to the root, ending in "/"
    std::string FileName;       // 255: the file name with extension
    std::int32_t TrackNo = 0;   // position in the album, from 1

    // Cuts every text to its field's capacity, as storing it does.
    void CutTexts();
};

using TrackBytes = std::array<char, TrackRecord::kSize>;

TrackBytes SerializeTrack(const TrackRecord& record);
// Reads a record from exactly TrackRecord::kSize bytes; pictures are none.
TrackRecord DeserializeTrack(std::string_view bytes);
// Reads a record as DeserializeTrack does, but refuses one that this program never writes: a
// length byte beyond its field, a text that is not UTF-8, a negative number. Nothing, and
// the reason, for such a record.
std::optional<TrackRecord> DeserializeCheckedTrack(std::string_view bytes, std::string& problem);
