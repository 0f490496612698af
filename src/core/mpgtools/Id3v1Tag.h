#pragma once

#include "core/mpgtools/TMPEGFileInfo.h"

#include <array>
#include <string>
#include <string_view>

// The 128-byte ID3v1 tag at the end of an MP3 file:
//   0 "TAG", 3 title (30), 33 artist (30), 63 album (30), 93 year (4), 97 comment (30),
//   126 track (shares the comment's last byte), 127 genre.
// Texts are Windows-1252 bytes, padded with NUL or blanks.
namespace mpgtools {

inline constexpr std::size_t kTagSize = 128;
using TagBlock = std::array<char, kTagSize>;

// Where the fields lie in the block.
inline constexpr std::size_t kTitleAt = 3;
inline constexpr std::size_t kArtistAt = 33;
inline constexpr std::size_t kAlbumAt = 63;
inline constexpr std::size_t kYearAt = 93;
inline constexpr std::size_t kCommentAt = 97;
inline constexpr std::size_t kTrackAt = 126;
inline constexpr std::size_t kGenreAt = 127;

// Cuts the text at its first NUL, then drops trailing blanks and NULs.
std::string TrimTagText(std::string_view text);

bool IsTagBlock(std::string_view block);

// Reads the texts of a tag block into info (as UTF-8). Returns false, changing nothing,
// when the block does not start with "TAG".
bool ReadTagBlock(std::string_view block, TMPEGFileInfo& info);

// The tag block for the texts of info: fields padded with NUL, the track byte written over
// the comment's last byte.
TagBlock BuildTagBlock(const TMPEGFileInfo& info);

} // namespace mpgtools
