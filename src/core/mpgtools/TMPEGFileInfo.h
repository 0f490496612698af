#pragma once

#include <cstdint>
#include <string>

// Facts and tag texts of one MP3 file as the analysis found them. Texts are UTF-8; the
// tag holds them as Windows-1252 bytes.
struct TMPEGFileInfo {
    std::string Header;  // "TAG" when an ID3v1 tag was read
    std::string Title;   // tag title; without a tag the file name
    std::string Artist;  // tag artist
    std::string Album;   // tag album
    std::string Year;    // tag year as it stands, NUL characters included
    std::string Comment; // tag comment
    std::uint8_t Genre = 0;
    std::uint8_t Track = 0;
    std::uint16_t Duration = 0;  // playing time in whole seconds
    std::int32_t FileLength = 0; // bytes
    std::uint8_t Version = 0;    // 0 unknown, 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    std::uint8_t Layer = 0;      // 0 unknown, 1, 2, 3
    std::int32_t SampleRate = 0; // Hz
    std::int32_t BitRate = 0;    // kbit/s; -1 for a file with a Xing header
    std::uint8_t Mode = 0;       // channel mode 0-3
    std::uint8_t ProtectionBit = 0;
    std::uint8_t Padding = 0;
    std::uint16_t FrameLength = 0; // bytes; for a Xing file the average
    std::uint32_t XingFrames = 0;  // frame count of the Xing header; 0 without one
    std::string FileName;          // full path
};

namespace mpgtools {

// Capacities of the tag texts, in characters.
inline constexpr std::size_t kTagTextChars = 30;
inline constexpr std::size_t kYearChars = 4;
// The texts a file without a tag shows.
inline constexpr const char* kNoTagText = "[notag]";
inline constexpr const char* kNoYearText = "    ";
inline constexpr std::uint8_t kNoGenre = 255;

// The values before any analysis: tag texts "[notag]", year four blanks, genre 255, every
// other field 0 or empty.
void ResetFileInfo(TMPEGFileInfo& info);

// A rejected frame candidate clears everything but the file it came from.
void ResetKeepingFile(TMPEGFileInfo& info);

} // namespace mpgtools
