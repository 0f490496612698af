/*
 * Turns a title's tag values into the bytes of the two tags and tells a cover's image type from
 * its first bytes. RenderId3v2 builds a TagLib tag in memory from text frames and an optional
 * picture frame, then renders it; RenderId3v1 fills a record from which mpgtools builds the block.
 * Both return byte strings, and placing them around the audio is left to the caller.
 */
#include "output/Mp3Tags.h"

#include "core/mpgtools/Id3v1Tag.h"

#include <attachedpictureframe.h>
#include <id3v2tag.h>
#include <textidentificationframe.h>

#include <array>
#include <string_view>

namespace output {
namespace {

// A text frame of the tag; an empty text is no frame.
void AddText(TagLib::ID3v2::Tag& tag, const char* id, const std::string& utf8) {
    if (utf8.empty()) {
        return;
    }
    const TagLib::String text(utf8, TagLib::String::UTF8);
    // Chosen for each frame: "Für" stays Latin-1, while "Dvořák" needs UTF-16 because of its "ř".
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(
        id, text.isLatin1() ? TagLib::String::Latin1 : TagLib::String::UTF16);
    frame->setText(text);
    tag.addFrame(frame); // the tag owns it
}

// "3", or "3/12" with the count; nothing without a number.
std::string NumberText(int number, int count) {
    // A count alone is dropped too: 0 of 12 gives an empty text, for which AddText adds no frame.
    if (number <= 0) {
        return {};
    }
    return count > 0 ? std::to_string(number) + "/" + std::to_string(count)
                     : std::to_string(number);
}

} // namespace

std::string PictureMimeType(const std::string& bytes) {
    struct Signature {
        std::string_view start;
        const char* mime;
    };
    static constexpr std::array<Signature, 4> kSignatures = {{
        {std::string_view("\xFF\xD8\xFF", 3), "image/jpeg"},
        {std::string_view("\x89PNG\r\n\x1A\n", 8), "image/png"},
        {"GIF8", "image/gif"},
        {"BM", "image/bmp"},
    }};
    const std::string_view start(bytes);
    for (const Signature& signature : kSignatures) {
        // substr stops at the end of the data, so a picture shorter than the signature compares
        // unequal.
        if (start.substr(0, signature.start.size()) == signature.start) {
            return signature.mime;
        }
    }
    // RIFF also holds other kinds of data, so the form name at byte 8 decides; the length test
    // comes first because substr throws when it starts past the end.
    if (start.size() >= 12 && start.substr(0, 4) == "RIFF" && start.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    return "image/";
}

std::string RenderId3v2(const Mp3Tags& tags) {
    TagLib::ID3v2::Tag tag;
    AddText(tag, "TIT2", tags.title);
    AddText(tag, "TPE1", tags.artist);
    AddText(tag, "TALB", tags.album);
    AddText(tag, "TPE2", tags.albumArtist);
    AddText(tag, "TRCK", NumberText(tags.track, tags.trackCount));
    AddText(tag, "TPOS", NumberText(tags.disc, tags.discCount));
    if (!tags.cover.empty()) {
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame();
        picture->setTextEncoding(TagLib::String::Latin1);
        picture->setMimeType(PictureMimeType(tags.cover));
        picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        picture->setPicture(
            TagLib::ByteVector(tags.cover.data(), static_cast<unsigned>(tags.cover.size())));
        tag.addFrame(picture);
    }
    // The version is passed because TagLib renders ID3v2.4 by default.
    const TagLib::ByteVector rendered = tag.render(TagLib::ID3v2::v3);
    // The length is given because the tag contains zero bytes, at which a plain C string would
    // end.
    return std::string(rendered.data(), rendered.size());
}

std::string RenderId3v1(const Mp3Tags& tags) {
    TMPEGFileInfo info;
    info.Title = tags.title;
    info.Artist = tags.artist;
    info.Album = tags.album;
    info.Genre = mpgtools::kNoGenre;
    // The range test precedes the cast, which would turn track 300 into 44; such a track becomes
    // 0, meaning none.
    info.Track = tags.track > 0 && tags.track <= 255 ? static_cast<std::uint8_t>(tags.track) : 0;
    const mpgtools::TagBlock block = mpgtools::BuildTagBlock(info);
    return std::string(block.data(), block.size());
}

} // namespace output
