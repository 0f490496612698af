// An ID3v2 tag as a collection load and lumora-info read it, within the bounds of what a tag
// may cost: with its cover and with the pictures stepped over, on a tag at the start of the
// file or one at its end; and the check a tag write makes before TagLib parses the tag.

#include "FuzzFile.h"

#include "core/tags/Id3v2Tag.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Folder().Write("input.mp3", data, size);
    const tags::Id3v2Tag whole = tags::ReadId3v2(path, true);
    const tags::Id3v2Tag texts = tags::ReadId3v2(path, false);
    for (const tags::Id3v2Tag* tag : {&whole, &texts}) {
        fuzz::Check(tag->version == 0 || (tag->version >= 2 && tag->version <= 4),
                    "the version is 0, 2, 3 or 4");
        fuzz::Check(tag->version != 0 || (tag->title.empty() && tag->pictures == 0),
                    "no tag gives no texts and no pictures");
        fuzz::Check(tag->pictures >= 0, "a picture count is never negative");
    }
    fuzz::Check(whole.version == texts.version, "both ways find the same tag");
    fuzz::Check(whole.refusal == texts.refusal, "both ways refuse alike");
    for (const tags::Id3v2Tag* tag : {&whole, &texts}) {
        fuzz::Check(tag->refusal.empty() ||
                        (tag->title.empty() && tag->artist.empty() && tag->album.empty() &&
                         tag->pictures == 0 && tag->cover.empty()),
                    "a refused tag gives no texts and no pictures");
        fuzz::Check(tag->title.size() <= 4 * tags::kTextFrameLimit &&
                        tag->cover.size() <= static_cast<std::size_t>(tags::kPictureLimit),
                    "a text or a cover within its bound");
    }
    // The check before a write sees the same tag; a tag that fits the input is whole there.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> refusal = tags::Id3v2Refusal(bytes);
    fuzz::Check(refusal.value_or("") == texts.refusal || !whole.passedOver.empty(),
                "the check before a write refuses what a read refuses");
    fuzz::Check(texts.cover.empty(), "the cover is read only when wanted");
    fuzz::Check(whole.cover.empty() || whole.pictures > 0, "a cover is one of the pictures");
    return 0;
}
