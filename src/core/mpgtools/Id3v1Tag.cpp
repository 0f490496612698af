/*
 * Converts between the 128 raw bytes of an ID3v1 tag and the fields of TMPEGFileInfo. Reading
 * checks the block first, then trims the texts and turns them into UTF-8; the year alone skips the
 * trimming. Building goes the other way, filling a zeroed block with Windows-1252 bytes.
 */
#include "core/mpgtools/Id3v1Tag.h"

#include "core/text/Windows1252.h"

#include <algorithm>
#include <cstring>

namespace mpgtools {
namespace {

// A field's text without the NUL bytes and blanks that fill it up.
std::string_view TrimmedField(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // The length 2 is spelled out because a plain literal would end at its NUL and leave just the
    // blank in the set.
    const std::size_t last = text.find_last_not_of(std::string_view(" \0", 2));
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string FieldText(std::string_view block, std::size_t at, std::size_t size) {
    return text::FromWindows1252(TrimmedField(block.substr(at, size)));
}

void PutField(TagBlock& block, std::size_t at, std::size_t size, const std::string& utf8) {
    const std::string bytes = text::ToWindows1252(utf8);
    // The limit counts converted bytes, not UTF-8 ones. A shorter text leaves the block's zeros as
    // padding; one that fills the field gets no closing NUL.
    std::memcpy(block.data() + at, bytes.data(), std::min(size, bytes.size()));
}

} // namespace

std::string TrimTagText(std::string_view text) {
    return std::string(TrimmedField(text));
}

bool IsTagBlock(std::string_view block) {
    // The size test also covers the fixed offsets that ReadTagBlock uses afterwards.
    return block.size() == kTagSize && block.substr(0, 3) == "TAG";
}

bool ReadTagBlock(std::string_view block, TMPEGFileInfo& info) {
    if (!IsTagBlock(block)) {
        return false;
    }
    info.Header = TrimTagText(block.substr(0, 3));
    info.Title = FieldText(block, kTitleAt, kTagTextChars);
    info.Artist = FieldText(block, kArtistAt, kTagTextChars);
    info.Album = FieldText(block, kAlbumAt, kTagTextChars);
    info.Year = text::FromWindows1252(block.substr(kYearAt, kYearChars)); // as it stands
    info.Comment = FieldText(block, kCommentAt, kTagTextChars);
    info.Genre = static_cast<std::uint8_t>(block[kGenreAt]);
    info.Track = static_cast<std::uint8_t>(block[kTrackAt]);
    return true;
}

TagBlock BuildTagBlock(const TMPEGFileInfo& info) {
    TagBlock block{};
    std::memcpy(block.data(), "TAG", 3);
    PutField(block, kTitleAt, kTagTextChars, info.Title);
    PutField(block, kArtistAt, kTagTextChars, info.Artist);
    PutField(block, kAlbumAt, kTagTextChars, info.Album);
    PutField(block, kYearAt, kYearChars, info.Year);
    PutField(block, kCommentAt, kTagTextChars, info.Comment);
    block[kGenreAt] = static_cast<char>(info.Genre);
    // Must follow the comment, whose 30 bytes from 97 reach 126: a full-length comment would
    // overwrite a track stored earlier.
    block[kTrackAt] = static_cast<char>(info.Track);
    return block;
}

} // namespace mpgtools
