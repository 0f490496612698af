#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mpgtools {
class AudioFileReader;
}

// The ID3v2 tag of an MP3 file, read through TagLib: only the tag, never the audio, so that a
// collection load stays as fast as its MPEG analysis.
//
// What a tag may cost is bounded before TagLib sees it: a text frame holds at most
// kTextFrameLimit bytes, the frames outside the pictures at most kTagLimit together (a
// compressed frame counts with its unpacked size, which is measured by unpacking it here with
// that limit), and a tag unsynchronised as a whole at most kUnsynchronisedLimit. A tag beyond
// these is refused: its texts and pictures are not used. A picture larger than kPictureLimit
// is counted but passed over: its bytes are never read.
namespace tags {

inline constexpr long long kTextFrameLimit = 1LL << 20;
inline constexpr long long kTagLimit = 16LL << 20;
inline constexpr long long kPictureLimit = 32LL << 20;
inline constexpr long long kUnsynchronisedLimit = 64LL << 20;
// The most chapter frames (CHAP, CTOC) that may lie one within another: TagLib's parse of the
// whole tag nests as deep as they do.
inline constexpr int kChapterNesting = 4;
// The most frames a tag parsed whole may hold, at every level: TagLib makes an object of each,
// and a tag of tiny frames would cost far more memory than its bytes.
inline constexpr int kFrameCountLimit = 65536;

struct Id3v2Tag {
    int version = 0;    // 2, 3 or 4 (ID3v2.2, 2.3, 2.4); 0 when the file has no ID3v2 tag
    std::string title;  // UTF-8, whatever the tag's text encoding; empty when the tag has none
    std::string artist; // the lead artist (TPE1)
    std::string album;
    std::string albumArtist; // TPE2
    // The title's number on its disc (TRCK) and the disc's in the set (TPOS), as the tag gives
    // them: "3", "3/12".
    std::string track;
    std::string disc;
    int pictures = 0; // embedded pictures (APIC, or PIC in ID3v2.2)
    // The picture to show as the file's cover when wanted: the embedded front cover, else the
    // first embedded picture; its bytes as the tag holds them (JPEG, PNG, ...), empty when none.
    std::string cover;
    // Why the tag is refused (too costly to read), empty when it is not; a refused tag gives
    // its version and nothing else.
    std::string refusal;
    // Why a picture was passed over (the largest one), empty when none was.
    std::string passedOver;
};

// The file's ID3v2 tag: the one at its start, else an ID3v2.4 tag at its end (before an ID3v1
// tag). The cover's bytes are read only when withCover is true. A file without an ID3v2 tag,
// or one that cannot be read, gives version 0 and nothing else.
Id3v2Tag ReadId3v2(const std::string& path, bool withCover);
// The same for a file that its MPEG analysis holds open: what the analysis read of the file's
// start serves again, and the file is not opened a second time.
Id3v2Tag ReadId3v2(mpgtools::AudioFileReader& file, bool withCover);

// Why a whole ID3v2 tag (its header, body and footer, as bytes) would cost too much to hand to
// TagLib, or nothing when it may be parsed. The same bounds as above, over the frames as
// TagLib's parse of these bytes meets them and as a read meets them; pictures larger than
// kPictureLimit refuse the tag here, since a parse would read them. The frames held in chapter
// frames count as the tag's own (TagLib parses them too), and chapter frames nested more than
// kChapterNesting deep refuse the tag.
std::optional<std::string> Id3v2Refusal(std::string_view tag);

// The tag as TagLib's ID3v2::Tag reads the whole tag's bytes at once, with no bound: what the
// frame walk of ReadId3v2 must give for every tag it does not refuse. For tests and fuzzing.
Id3v2Tag ParseWholeTag(std::string_view tag, bool withCover);

// TagLib's parse of a whole tag as its bytes are given, as the tag writer parses it (an
// extended header is skipped as TagLib skips it), with no bound: its texts and picture count,
// and how deep its chapter frames lie one within another (0 without any). For tests and
// fuzzing.
struct WholeParse {
    Id3v2Tag tag;
    int chapterNesting = 0;
};
WholeParse ParseAsGiven(std::string_view tag);

} // namespace tags
