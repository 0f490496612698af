/*
 * Fills a FormatTag with the texts, numbers and cover of FLAC, MP4, Ogg and WAV files through
 * TagLib. ReadFormatTag picks a reader by format, and for Ogg by the first packet's magic; the
 * reader parses the file over one TagLibStream, gives up when TagLib finds it invalid, then passes
 * texts to TakeTexts and picture bytes to TakeCover. All of them write into the same FormatTag, so
 * whatever is not found keeps its default. CountEmbeddedPictures sets the picture-free view first
 * and reads afterwards, adding both counts.
 */
#include "core/formats/FormatTag.h"

#include "core/formats/PictureFreeView.h"
#include "core/formats/TagLibStream.h"
#include "core/i18n/Texts.h"
#include "core/tags/Id3v2Tag.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

namespace formats {

namespace {

std::string Utf8(const TagLib::String& text) {
    return text.to8Bit(true);
}

// The first value of the first of the keys the properties hold.
std::string FirstValue(const TagLib::PropertyMap& properties,
                       std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = properties.find(key);
        // A key that is present with no values is passed over like a missing one, so the next key
        // gets its turn.
        if (found != properties.end() && !found->second.isEmpty()) {
            return Utf8(found->second.front());
        }
    }
    return {};
}

// The number a text starts with ("3", "03", "3/12"); 0 for none.
int LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') {
        ++at;
    }
    int number = 0;
    std::size_t digits = 0;
    // Six digits at most keep the number within an int: "3/12" gives 3, "1234567" gives 123456,
    // and "A1" gives 0.
    for (;
         at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0 && digits < 6;
         ++at, ++digits) {
        number = number * 10 + (text[at] - '0');
    }
    return number;
}

// The texts each tag holds, for the fields still empty: a file's first tag wins field by field.
void TakeTexts(const TagLib::Tag* tag, const TagLib::PropertyMap& properties, FormatTag& read) {
    // The tag may be null; the properties are then still looked through.
    if (tag != nullptr) {
        const auto take = [](std::string& field, const TagLib::String& text) {
            if (field.empty()) {
                field = Utf8(text);
            }
        };
        take(read.title, tag->title());
        take(read.artist, tag->artist());
        take(read.album, tag->album());
        if (read.trackNumber == 0) {
            read.trackNumber = static_cast<int>(tag->track());
        }
    }
    if (read.albumArtist.empty()) {
        read.albumArtist = FirstValue(properties, {"ALBUMARTIST", "ALBUM ARTIST", "ALBUM_ARTIST"});
    }
    // A number in the properties replaces the one from tag->track(); a missing or zero one leaves
    // that in place.
    if (const int track = LeadingNumber(FirstValue(properties, {"TRACKNUMBER"})); track > 0) {
        read.trackNumber = track;
    }
    if (read.discNumber == 0) {
        read.discNumber = LeadingNumber(FirstValue(properties, {"DISCNUMBER"}));
    }
}

// Keeps the cover's bytes when wanted and not too large to decode.
void TakeCover(const TagLib::ByteVector& bytes, bool withCover, FormatTag& read) {
    if (!withCover) {
        return;
    }
    // A picture of exactly the limit is still kept. A larger one leaves the cover empty and puts
    // both sizes into the reason.
    if (static_cast<long long>(bytes.size()) > tags::kPictureLimit) {
        read.passedOver = i18n::Text(
            "E2605", {std::to_string(bytes.size()), std::to_string(tags::kPictureLimit)});
        return;
    }
    read.cover.assign(bytes.data(), bytes.size());
}

// FLAC's pictures, in picture blocks or in a Vorbis comment: the front cover, else the first.
void TakePictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, bool withCover,
                  FormatTag& read) {
    // The count is taken before any choice, so it is right even when the cover is not wanted or is
    // passed over.
    read.pictures = static_cast<int>(pictures.size());
    const TagLib::FLAC::Picture* chosen = nullptr;
    for (const TagLib::FLAC::Picture* picture : pictures) {
        // A front cover displaces a chosen picture of another type but not an earlier front cover:
        // of back, front, front, the second is taken.
        if (chosen == nullptr || (picture->type() == TagLib::FLAC::Picture::FrontCover &&
                                  chosen->type() != TagLib::FLAC::Picture::FrontCover)) {
            chosen = picture;
        }
    }
    if (chosen != nullptr) {
        TakeCover(chosen->data(), withCover, read);
    }
}

template <typename OggFile>
void ReadOgg(TagLibStream& stream, bool withCover, FormatTag& read) {
    // The false tells TagLib not to read the audio properties, since just the tag is needed here.
    OggFile file(&stream, false);
    TagLib::Ogg::XiphComment* comment = file.isValid() ? file.tag() : nullptr;
    if (comment == nullptr) {
        return;
    }
    TakeTexts(comment, comment->properties(), read);
    // The pictures belong to the comment, and that to the file object, so their bytes must be
    // copied into read before this function returns.
    TakePictures(comment->pictureList(), withCover, read);
}

void ReadFlac(TagLibStream& stream, bool withCover, FormatTag& read) {
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid()) {
        return;
    }
    TakeTexts(file.tag(), file.properties(), read);
    TagLib::List<TagLib::FLAC::Picture*> pictures = file.pictureList();
    // Pictures inside the Vorbis comment are looked at just when there are no picture blocks, so
    // the two lists are never added together.
    if (pictures.isEmpty() && file.hasXiphComment()) {
        pictures = file.xiphComment()->pictureList();
    }
    TakePictures(pictures, withCover, read);
}

void ReadMp4(TagLibStream& stream, bool withCover, FormatTag& read) {
    TagLib::MP4::File file(&stream, false);
    TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
    if (tag == nullptr) {
        return;
    }
    TakeTexts(tag, tag->properties(), read);
    if (tag->contains("covr")) {
        const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        read.pictures = static_cast<int>(covers.size());
        if (!covers.isEmpty()) {
            // MP4 cover art carries an image format but no front or back type, so the first one
            // stands for the cover.
            TakeCover(covers.front().data(), withCover, read);
        }
    }
}

void ReadWav(TagLibStream& stream, bool withCover, FormatTag& read) {
    TagLib::RIFF::WAV::File file(&stream, false);
    if (!file.isValid()) {
        return;
    }
    if (file.hasID3v2Tag()) {
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        // The ID3v2 tag must come before the INFO list: TakeTexts fills empty fields, so the first
        // tag read has precedence.
        TakeTexts(tag, tag->properties(), read);
        const TagLib::ID3v2::FrameList& frames = tag->frameList("APIC");
        read.pictures = static_cast<int>(frames.size());
        const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
        for (const TagLib::ID3v2::Frame* frame : frames) {
            // The cast gives null for a frame TagLib did not parse as an attached picture; such a
            // frame is counted but cannot be chosen.
            const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
            if (picture != nullptr &&
                (chosen == nullptr ||
                 (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                  chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover))) {
                chosen = picture;
            }
        }
        if (chosen != nullptr) {
            TakeCover(chosen->picture(), withCover, read);
        }
    }
    if (file.hasInfoTag()) {
        // With empty properties the INFO list can add title, artist, album and track number, but
        // no album artist or disc number.
        TakeTexts(file.InfoTag(), {}, read);
    }
}

// The codec of an Ogg file by the magic of the first packet on its first page.
enum class OggCodec { Vorbis, Opus, Flac, Speex, Unknown };

OggCodec OggCodecOf(TitleFile& file) {
    // A page header of 27 bytes, its segment table, then the first packet.
    std::array<char, 27 + 255 + 8> head{};
    const std::int64_t got = file.ReadAt(0, head.data(), head.size());
    // A failed read (-1) ends here too, as does a file too short for the header and one entry of
    // the segment table.
    if (got < 28 || std::memcmp(head.data(), "OggS", 4) != 0) {
        return OggCodec::Unknown;
    }
    // Byte 26 holds the number of segments, one table byte for each: with one segment the packet
    // starts at 28, with 255 at 282, where the 8 spare bytes still fit the longest magic.
    const std::size_t packet = 27 + static_cast<unsigned char>(head[26]);
    const auto starts = [&](std::string_view magic) {
        // Compared with the bytes really read, not the buffer's size, so a short file cannot match
        // on the zeros behind its end.
        return static_cast<std::int64_t>(packet + magic.size()) <= got &&
               std::memcmp(head.data() + packet, magic.data(), magic.size()) == 0;
    };
    if (starts("OpusHead")) {
        return OggCodec::Opus;
    }
    if (starts("\x01vorbis")) {
        return OggCodec::Vorbis;
    }
    // The literal is split because a hex escape takes all hex digits that follow, and would
    // swallow the F of "FLAC".
    if (starts("\x7F"
               "FLAC")) {
        return OggCodec::Flac;
    }
    if (starts("Speex   ")) {
        return OggCodec::Speex;
    }
    return OggCodec::Unknown;
}

} // namespace

AudioFormat OggFormatOf(TitleFile& file, AudioFormat byName) {
    switch (OggCodecOf(file)) {
    case OggCodec::Opus:
        return AudioFormat::Opus;
    // The result does not tell these three apart, which is why ReadFormatTag looks at the first
    // packet again to pick TagLib's class.
    case OggCodec::Vorbis:
    case OggCodec::Flac:
    case OggCodec::Speex:
        return AudioFormat::Vorbis;
    case OggCodec::Unknown:
        break;
    }
    return byName;
}

FormatTag ReadFormatTag(TitleFile& file, AudioFormat format, bool withCover) {
    FormatTag read;
    TagLibStream stream(file);
    switch (format) {
    case AudioFormat::Flac:
        ReadFlac(stream, withCover, read);
        break;
    case AudioFormat::Mp4:
        ReadMp4(stream, withCover, read);
        break;
    case AudioFormat::Vorbis:
    case AudioFormat::Opus:
        // TagLib reads each codec's file on its own terms.
        switch (OggCodecOf(file)) {
        case OggCodec::Opus:
            ReadOgg<TagLib::Ogg::Opus::File>(stream, withCover, read);
            break;
        case OggCodec::Flac:
            ReadOgg<TagLib::Ogg::FLAC::File>(stream, withCover, read);
            break;
        case OggCodec::Speex:
            ReadOgg<TagLib::Ogg::Speex::File>(stream, withCover, read);
            break;
        case OggCodec::Vorbis:
        // An unrecognised first packet is tried as Vorbis; if TagLib finds the file invalid, the
        // tag stays empty.
        case OggCodec::Unknown:
            ReadOgg<TagLib::Ogg::Vorbis::File>(stream, withCover, read);
            break;
        }
        break;
    case AudioFormat::Wav:
        ReadWav(stream, withCover, read);
        break;
    case AudioFormat::Mp3:
        break;
    }
    return read;
}

FormatTag ReadFormatTag(const std::string& path, AudioFormat format, bool withCover) {
    TitleFile file;
    std::string error;
    // The reason for the failure is dropped, so the caller cannot tell a file that did not open
    // from one without a tag.
    if (!file.Open(path, error)) {
        return {};
    }
    return ReadFormatTag(file, format, withCover);
}

int CountEmbeddedPictures(const std::string& path, AudioFormat format) {
    TitleFile file;
    std::string error;
    if (!file.Open(path, error)) {
        return 0;
    }
    if (format == AudioFormat::Vorbis || format == AudioFormat::Opus) {
        format = OggFormatOf(file, format);
    }
    // This must come before the read: TagLib then sees the view, and the pictures left out are not
    // counted a second time. For Ogg and WAV nothing is left out and the whole count comes from
    // the reader.
    const int leftOut = LeaveOutPictures(file, format);
    return leftOut + ReadFormatTag(file, format, false).pictures;
}

} // namespace formats
