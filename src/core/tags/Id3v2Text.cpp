#include "core/tags/Id3v2Text.h"

#include <textidentificationframe.h>

namespace tags {

void SetId3v2Text(TagLib::ID3v2::Tag& tag, const char* id, const std::optional<std::string>& field,
                  TagLib::ID3v2::Version version) {
    if (!field.has_value()) {
        return;
    }
    tag.removeFrames(id);
    if (field->empty()) {
        return; // an empty text is no frame at all
    }
    const TagLib::String text(*field, TagLib::String::UTF8);
    // ID3v2.3 knows no UTF-8; UTF-16 holds every character there.
    const TagLib::String::Type encoding = text.isLatin1()                ? TagLib::String::Latin1
                                          : version == TagLib::ID3v2::v4 ? TagLib::String::UTF8
                                                                         : TagLib::String::UTF16;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
    frame->setText(text);
    tag.addFrame(frame);
}

} // namespace tags
